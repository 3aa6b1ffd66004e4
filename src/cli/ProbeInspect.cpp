/*
 * Offers two diagnostic commands: Probe names the format recognised for each file, and Inspect
 * loads one file through the batch's own loader and prints what came out. Inspect reads its
 * arguments, gives TBatch the name and extension, calls LoadSourceImage and then looks at the
 * batch's result fields. Failures go to standard error with status 1, wrong usage with status 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Pam.h"
#include "cli/Printable.h"
#include "pipeline/Batch.h"
#include "pipeline/QuietHost.h"
#include "platform/SafeFile.h"
#include "readers/Registry.h"

namespace ravlo::cli {

namespace {

}  // namespace

int Probe(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help") {
    std::fputs("Usage: ravlo-batch probe FILE...\n"
               "Prints, for each file, the default extension of the format its first bytes are recognised as\n"
               "(empty when none), a tab and the path. Formats claiming the file's extension are tried first.\n",
               args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // Printable writes a tab in the path as \t, so a path cannot add a column. An unrecognised file
  // gives a line that starts with the tab.
  for (const std::string& f : args) std::printf("%s\t%s\n", ProbeFormat(f).c_str(), Printable(f).c_str());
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
  // Declared before the batch that uses it, and so destroyed after it.
  TBatch batch(host);
  batch.SourceFileName = file;
  // The name and extension must be set before LoadSourceImage, which takes no arguments and works
  // from these fields.
  batch.SourceExt = ExtensionOf(file);
  batch.LoadSourceImage();
  if (batch.LoadFailed) {
    std::fprintf(stderr, "cannot load %s: %s\n", Printable(file).c_str(), Printable(batch.FailReason).c_str());
    return 1;
  }
  const TBitmap& bmp = *batch.WorkBitmap;
  // No failure but an empty bitmap is a separate case: nothing was loaded because no reader
  // handles the extension.
  if (bmp.Empty()) {
    std::fprintf(stderr, "%s: no reader takes files with the extension '%s'\n", Printable(file).c_str(),
                 Printable(batch.SourceExt).c_str());
    return 1;
  }
  std::printf("%dx%d %d\n", bmp.Width(), bmp.Height(), BitsPerPixel(bmp.GetPixelFormat()));
  const ImageMetadata& m = batch.SourceMetadata;
  // Plain files print no second line; an orientation other than 1 is enough to show it, even
  // without metadata blocks.
  if (!m.Empty() || m.orientation != 1)
    std::printf("orientation %d (%s), EXIF %zu bytes, XMP %zu bytes, ICC %zu bytes\n", m.orientation,
                m.orientation_pending ? "as stored" : "upright", m.exif.size(), m.xmp.size(), m.icc.size());
  // A file cut short is only a warning: the dump is still written and the status can be 0.
  if (batch.SourceEndedEarly)
    std::fprintf(stderr, "%s: the file ended early; the rows after the last decoded one are the reader's fill\n",
                 Printable(file).c_str());
  if (!dump.empty()) {
    try {
      // The size is already printed by now, so a failed dump shows only in the message and status
      // 1.
      WriteFileSafely(dump, PamBytes(bmp));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", Printable(e.what()).c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace ravlo::cli
