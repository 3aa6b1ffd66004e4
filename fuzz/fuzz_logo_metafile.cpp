// WMF and EMF logos (seeded from corpus/logo_metafile) through the batch's own entry, PrepareImageLogo:
// the player's Qt application, the fit test before playing and the play at the scaled size are all on the
// path. Inputs that begin with an EMF header record are named .emf, the rest .wmf; odd-sized ones are scaled
// by percent. The one allowed failure is the logo failure.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "FuzzCommon.h"
#include "logo/Logo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ravlo::fuzz::LowerLimits();
  const bool emf = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
  static const std::string base = "/tmp/ravlo_fuzz_logo_" + std::to_string(getpid());
  const std::string path = base + (emf ? ".emf" : ".wmf");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  const std::function<int()> half = [] { return 50; };
  try {
    (void)ravlo::PrepareImageLogo(path, 640, 480, size % 2 ? &half : nullptr, ravlo::LogoStrip::None);
  } catch (const ravlo::LogoLoadError&) {
  }
  std::remove(path.c_str());
  return 0;
}
