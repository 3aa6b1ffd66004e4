// The whole loading step (extension table, probe, decoder, copy rule), alone and with the resize that
// streams JPEG sources, on a file whose name comes from the input: the first byte picks one of the extensions in some letter case, or asks for a name spelt by the
// next bytes; the rest is the file.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzCommon.h"
#include "pipeline/Batch.h"
#include "pipeline/QuietHost.h"

namespace {

const char* const kExtensions[] = {
    ".bmp", ".jpg", ".jpeg", ".jfif", ".jpe", ".jif", ".gif", ".tga", ".dds", ".mng", ".jng", ".jp2", ".j2k",
    ".j2c", ".jpx", ".jpc", ".psd", ".pdd", ".tiff", ".tif", ".pcx", ".png", ".ico", ".pcd", ".psp", ".xpm",
    ".ppm", ".pam", ".pfm", ".txt", "",
};
constexpr size_t kCount = sizeof kExtensions / sizeof kExtensions[0];

// One folder per process for the file under test (removed after each input).
const std::filesystem::path& Folder() {
  static const auto* folder = [] {
    auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("ravlo-fuzz-load-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*p);
    return p;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ravlo::fuzz::LowerLimits();
  if (size < 2) return 0;
  std::string name = "file";
  size_t at = 2;
  if (data[0] < 224) {
    name += kExtensions[data[0] % kCount];
    for (size_t i = 0; i < name.size() && i < 8; ++i)  // byte 1 upper-cases some letters
      if ((data[1] >> i) & 1) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  } else {
    name.clear();
    const size_t length = 1 + data[1] % 12;
    for (; at < size && name.size() < length; ++at) {
      const char c = static_cast<char>(data[at]);
      name += (c == '/' || c == '\0') ? '_' : c;
    }
    if (name == "." || name == "..") name = "_";
  }
  const std::string path = (Folder() / name).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(size - std::min(at, size)));
  }
  ravlo::QuietHost host;
  ravlo::TBatch batch(host);
  batch.SourceFileName = path;
  batch.SourceExt = ravlo::ExtensionOf(path);
  batch.LoadSourceImage();  // an exception out of the step is a finding
  // The load with its resize, which decodes JPEG sources strip by strip into the resize.
  ravlo::Options resize;
  resize.RzChSizePix = true;
  resize.RzEditPix = data[1] & 1 ? "64" : "300";
  resize.RzComboBoxFilter = data[1] % 7;
  (void)ravlo::PrepareFile(path, &resize);
  std::filesystem::remove(path);
  return 0;
}
