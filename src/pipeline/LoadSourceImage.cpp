#include <algorithm>
#include <cctype>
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

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

void TBatch::LoadSourceImage() {
  WorkBitmap = std::make_unique<TBitmap>();
  const std::string ext = UpperAscii(SourceExt);
  const std::string message = "Невозможно загрузить файл " + SourceFileName + "!";
  auto fail = [&] {
    LoadFailed = true;
    host_.ShowMessage(message);
  };

  if (InList(ext, {".BMP", ".JPG", ".JPEG", ".JFIF", ".JPE", ".JIF", ".GIF", ".TGA", ".DDS", ".MNG", ".JNG",
                   ".JP2", ".J2K", ".J2C", ".JPX", ".JPC", ".PSD", ".PDD", ".TIFF", ".TIF", ".PCX"})) {
    if (ProbeFormat(SourceFileName).empty()) return fail();
    try {
      *WorkBitmap = CopyToBitmap(LoadFirstImage(SourceFileName));
    } catch (const std::exception&) {
      return fail();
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
  } catch (const std::exception&) {
    fail();
  }
}

}  // namespace ravlo
