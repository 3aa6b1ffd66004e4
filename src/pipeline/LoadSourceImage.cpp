#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pipeline/Batch.h"
#include "platform/Error.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/Registry.h"

namespace ravlo {

namespace {

bool InList(const std::string& ext, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

// Why a file cannot be read at all ("No such file or directory"), or "" when it opens.
std::string WhyUnreadable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return "";
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// The PNG path: the colour channels with one alpha byte per pixel, composited over black.
void LoadPngSource(const std::string& path, TBitmap& target) {
  std::vector<uint8_t> data = ReadWholeFile(path);
  DecodedImage png = DecodePngWithAlpha(data);
  if (png.layout != Layout::A8R8G8B8) throw ImageError("PNG reader gave no alpha channel");
  TBitmap t(png.width, png.height, PixelFormat::pf32bit);
  for (int y = 0; y < png.height; ++y) {
    const uint8_t* s = png.Row(y);
    uint8_t* d = t.ScanLine(y);
    for (int x = 0; x < png.width; ++x) {
      const unsigned a = s[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        // channel x alpha / 255, to the nearest integer (no exact halves occur).
        double v = std::nearbyint(static_cast<double>(s[4 * x + c]) * a / 255.0);
        d[4 * x + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
      d[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  target = std::move(t);
}

void TBatch::LoadSourceImage() {
  WorkBitmap = std::make_unique<TBitmap>();
  const std::string ext = UpperAscii(SourceExt);
  // The window tells the user this fixed text; the reason is kept for front ends that can print it.
  auto fail = [&](const std::string& reason) {
    LoadFailed = true;
    const std::string unreadable = WhyUnreadable(SourceFileName);
    FailReason = unreadable.empty() ? reason : unreadable;
    host_.ShowMessage("Невозможно загрузить файл " + SourceFileName + "!");
  };

  if (InList(ext, {".BMP", ".JPG", ".JPEG", ".JFIF", ".JPE", ".JIF", ".GIF", ".TGA", ".DDS", ".MNG", ".JNG",
                   ".JP2", ".J2K", ".J2C", ".JPX", ".JPC", ".PSD", ".PDD", ".TIFF", ".TIF", ".PCX"})) {
    if (ProbeFormat(SourceFileName).empty()) return fail("no format recognises this file");
    try {
      *WorkBitmap = CopyToBitmap(LoadFirstImage(SourceFileName));
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    return;
  }
  try {
    if (ext == ".PNG") {
      LoadPngSource(SourceFileName, *WorkBitmap);
    } else if (ext == ".ICO") {
      TBitmap icon = DecodeIconOnWhite(ReadWholeFile(SourceFileName));
      WorkBitmap->SetHeight(icon.Height());
      WorkBitmap->SetWidth(icon.Width());
      *WorkBitmap = std::move(icon);
    } else if (ext == ".PCD") {
      *WorkBitmap = CopyToBitmap(DecodePcd(ReadWholeFile(SourceFileName)));
    } else if (ext == ".PSP") {
      *WorkBitmap = CopyToBitmap(DecodePsp(ReadWholeFile(SourceFileName)));
    }
    // Any other extension: no reader; WorkBitmap stays 0 x 0 and LoadFailed stays false.
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

}  // namespace ravlo
