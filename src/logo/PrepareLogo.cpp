// Logo preparation: the picture logo read by its file's kind and scaled by percent, the text logo drawn.
#include <algorithm>
#include <cctype>

#include "logo/Logo.h"
#include "pixel/Extended.h"
#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/qt/Metafile.h"
#include "platform/qt/TextDraw.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/InputFormats.h"
#include "readers/Registry.h"

namespace ravlo {

namespace {

std::string UpperExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < start) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// The logo's own picture, at 24 bits (only the colour channels are kept).
TBitmap LoadLogoPicture(const std::string& file) {
  const std::string ext = UpperExtension(file);
  if (LogoRouteOf(ext) == LogoRoute::kGeneral) {
    if (ProbeFormat(file).empty()) throw LogoLoadError("no reader recognises " + file);
    try {
      TBitmap bitmap = CopyToBitmap(LoadFirstImage(file));
      bitmap.SetPixelFormat(PixelFormat::pf24bit);
      return bitmap;
    } catch (const std::exception&) {
      return TBitmap();  // recognised, but unreadable: an empty logo
    }
  }
  try {
    TBitmap bitmap;
    if (ext == ".PNG") {
      LoadPngAsLogo(file, bitmap);
    } else if (ext == ".WMF" || ext == ".EMF") {
      const PixelMemory data = ReadWholeFile(file);
      bitmap = PlayMetafile(data.data(), data.size());
    } else if (ext == ".PSP") {
      bitmap = CopyToBitmap(DecodePsp(ReadWholeFile(file)));
    }
    bitmap.SetPixelFormat(PixelFormat::pf24bit);
    return bitmap;  // any other extension: empty
  } catch (const std::exception& e) {
    throw LogoLoadError(e.what());
  }
}

}  // namespace

PreparedLogo PrepareImageLogo(const std::string& file, int image_width, int image_height,
                              const std::function<int()>* percent) {
  PreparedLogo logo;
  logo.bitmap = LoadLogoPicture(file);
  if (percent) {
    const int p = (*percent)();
    const int64_t image_side = std::max(image_width, image_height);
    const int64_t target = image_side * p / 100;
    const TBitmap& old = logo.bitmap;
    const int logo_side = old.Height() > old.Width() ? old.Height() : old.Width();
    if (logo_side == 0)
      throw std::runtime_error("the logo picture is empty (0 x 0) and cannot be scaled to a percentage");
    const double scale = static_cast<double>(target) / logo_side;
    const int64_t w = RoundHalfEven(static_cast<long double>(old.Width()) * scale);
    const int64_t h = RoundHalfEven(static_cast<long double>(old.Height()) * scale);
    if (w < 0 || h < 0 || w > CurrentLimits().max_side || h > CurrentLimits().max_side)
      throw std::runtime_error("a logo of " + std::to_string(p) + " % would be " + std::to_string(w) + " x " +
                               std::to_string(h) + " pixels");
    logo.bitmap = StretchNearest(old, static_cast<int>(w), static_cast<int>(h));
  }
  const TBitmap& b = logo.bitmap;
  logo.key = b.Empty() ? 0 : b.GetPixel(0, b.Height() - 1);
  logo.fill = logo.key;
  logo.opaque = false;
  return logo;
}

int FontPointsOfItem(int item) {
  static const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
  return item >= 0 && item < 16 ? kSizes[item] : 20;
}

int FontPixelSize(int points) {
  const int64_t num = int64_t(points) * 96;
  return static_cast<int>(num >= 0 ? (num + 36) / 72 : -((-num + 36) / 72));
}

TColor LogoListColour(int item) {
  static const TColor kColours[kLogoListColours] = {
      MakeColor(0, 0, 0),       MakeColor(0, 0, 0),       MakeColor(0x80, 0, 0),    MakeColor(0, 0x80, 0),
      MakeColor(0x80, 0x80, 0), MakeColor(0, 0, 0x80),    MakeColor(0x80, 0, 0x80), MakeColor(0, 0x80, 0x80),
      MakeColor(0x80, 0x80, 0x80), MakeColor(0xC0, 0xC0, 0xC0), MakeColor(0xFF, 0, 0), MakeColor(0, 0xFF, 0),
      MakeColor(0xFF, 0xFF, 0), MakeColor(0, 0, 0xFF),    MakeColor(0xFF, 0, 0xFF), MakeColor(0, 0xFF, 0xFF),
      MakeColor(0xFF, 0xFF, 0xFF)};
  return item >= 0 && item < kLogoListColours ? kColours[item] : kColours[0];
}

PreparedLogo PrepareTextLogo(const TextLogoSettings& s) {
  constexpr TColor kWhite = 0xFFFFFF;
  TextFont font;
  font.face = s.face;
  font.pixel_size = FontPixelSize(FontPointsOfItem(s.size_item));
  // Only one style is ever set.
  font.bold = s.style_item == 1;
  font.italic = s.style_item == 2;
  font.underline = s.style_item == 3;
  const TColor background = s.opaque_background ? s.background & 0xFFFFFF : kWhite;

  PreparedLogo logo;
  logo.bitmap = DrawTextLine(s.text, font, LogoListColour(s.colour_item), background);
  logo.key = kWhite;
  logo.fill = background;
  logo.opaque = s.opaque_background;
  return logo;
}

}  // namespace ravlo
