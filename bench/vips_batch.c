/* The peer batch in one libvips process: every file decoded whole (no shrink-on-load), resized so that
 * its longer side is 1024 with Lanczos 3, written as JPEG at quality 75 into the output folder.
 *   vips_batch OUTDIR FILE... */
#include <stdio.h>
#include <string.h>
#include <vips/vips.h>

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  if (argc < 3) {
    fprintf(stderr, "usage: vips_batch OUTDIR FILE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    VipsImage *in = NULL, *out = NULL;
    if (!(in = vips_image_new_from_file(argv[i], "access", VIPS_ACCESS_SEQUENTIAL, NULL))) vips_error_exit(NULL);
    const int w = vips_image_get_width(in), h = vips_image_get_height(in);
    const double scale = 1024.0 / (w > h ? w : h);
    if (vips_resize(in, &out, scale, "kernel", VIPS_KERNEL_LANCZOS3, NULL)) vips_error_exit(NULL);
    const char* base = strrchr(argv[i], '/');
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", argv[1], base ? base + 1 : argv[i]);
    if (vips_jpegsave(out, path, "Q", 75, NULL)) vips_error_exit(NULL);
    g_object_unref(out);
    g_object_unref(in);
  }
  vips_shutdown();
  return 0;
}
