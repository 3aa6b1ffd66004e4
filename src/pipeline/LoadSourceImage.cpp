#include <algorithm>
#include <cctype>
#include <cerrno>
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
