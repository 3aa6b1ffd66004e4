#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "pipeline/Batch.h"
#include "pipeline/QuietHost.h"
#include "readers/Registry.h"

namespace ravlo::cli {

namespace {

// Writes a bitmap as PAM: RGB_ALPHA for 32 bits (byte 3 as alpha), RGB otherwise.
bool DumpPam(const TBitmap& bmp, const std::string& path) {
  const bool alpha = bmp.GetPixelFormat() == PixelFormat::pf32bit;
  const int depth = alpha ? 4 : 3;
  std::ofstream out(path, std::ios::binary);
  out << "P7\nWIDTH " << bmp.Width() << "\nHEIGHT " << bmp.Height() << "\nDEPTH " << depth
      << "\nMAXVAL 255\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  std::vector<uint8_t> bgr(static_cast<size_t>(bmp.Width()) * 3), line(static_cast<size_t>(bmp.Width()) * depth);
  for (int y = 0; y < bmp.Height(); ++y) {
    bmp.ReadRowBGR(y, bgr.data());
    const uint8_t* raw = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      line[depth * x] = bgr[3 * x + 2];
      line[depth * x + 1] = bgr[3 * x + 1];
      line[depth * x + 2] = bgr[3 * x];
      if (alpha) line[depth * x + 3] = raw[4 * x + 3];
    }
    out.write(reinterpret_cast<const char*>(line.data()), static_cast<std::streamsize>(line.size()));
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int Probe(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help") {
    std::fputs("Usage: ravlo-batch probe FILE...\n"
               "Prints, for each file, the default extension of the format its first bytes are recognised as\n"
               "(empty when none), a tab and the path. Formats claiming the file's extension are tried first.\n",
               args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  for (const std::string& f : args) std::printf("%s\t%s\n", ProbeFormat(f).c_str(), f.c_str());
  return 0;
}

int Inspect(const std::vector<std::string>& args) {
  std::string file, dump;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") {
      std::fputs("Usage: ravlo-batch inspect FILE [--dump OUT.pam]\n"
                 "Loads FILE exactly as a batch would (by its extension, then its content) and prints\n"
                 "WIDTHxHEIGHT BITS, the size and bits per pixel of the working bitmap. --dump writes the\n"
                 "loaded pixels as a PAM file. Exit 1 when the file cannot be loaded.\n",
                 stdout);
      return 0;
    }
    if (args[i] == "--dump") {
      if (i + 1 >= args.size()) {
        std::fputs("ravlo-batch inspect: --dump needs a file name\n", stderr);
        return 2;
      }
      dump = args[++i];
    } else if (file.empty()) {
      file = args[i];
    } else {
      std::fputs("ravlo-batch inspect: one file at a time\n", stderr);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs("Usage: ravlo-batch inspect FILE [--dump OUT.pam]\n", stderr);
    return 2;
  }
  // The only message of a load is the window's fixed text for a failure; the reason is printed instead.
  QuietHost host({}, {file});
  TBatch batch(host);
  batch.SourceFileName = file;
  batch.SourceExt = ExtensionOf(file);
  batch.LoadSourceImage();
  if (batch.LoadFailed) {
    std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), batch.FailReason.c_str());
    return 1;
  }
  const TBitmap& bmp = *batch.WorkBitmap;
  if (bmp.Empty()) {
    std::fprintf(stderr, "%s: no reader takes files with the extension '%s'\n", file.c_str(), batch.SourceExt.c_str());
    return 1;
  }
  std::printf("%dx%d %d\n", bmp.Width(), bmp.Height(), BitsPerPixel(bmp.GetPixelFormat()));
  if (!dump.empty() && !DumpPam(bmp, dump)) {
    std::fprintf(stderr, "cannot write %s\n", dump.c_str());
    return 1;
  }
  return 0;
}

}  // namespace ravlo::cli
