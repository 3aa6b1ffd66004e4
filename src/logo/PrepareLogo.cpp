// Logo preparation: the picture logo read by its file's kind and scaled by percent, the text logo drawn.
#include <algorithm>
#include <cctype>
#include <utility>

#include "logo/Logo.h"
#include "metafile/Metafile.h"
#include "pixel/Rounding.h"
#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/OpenFile.h"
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

// The size a logo of w x h takes when scaled by p percent to an image of image_width x image_height: its
// longer side becomes (the image's longer side x p) div 100.
std::pair<int, int> PercentSize(int w, int h, int image_width, int image_height, int p) {
  const int64_t image_side = std::max(image_width, image_height);
  const int64_t target = image_side * p / 100;
  const int logo_side = h > w ? h : w;
  if (logo_side == 0)
    throw std::runtime_error("the logo picture is empty (0 x 0) and cannot be scaled to a percentage");
  const double scale = static_cast<double>(target) / logo_side;
  const int64_t sw = RoundHalfEven(static_cast<long double>(w) * scale);
  const int64_t sh = RoundHalfEven(static_cast<long double>(h) * scale);
  if (sw < 0 || sh < 0 || sw > CurrentLimits().max_side || sh > CurrentLimits().max_side)
    throw std::runtime_error("a logo of " + std::to_string(p) + " % would be " + std::to_string(sw) + " x " +
                             std::to_string(sh) + " pixels");
  return {static_cast<int>(sw), static_cast<int>(sh)};
}

bool WithinLimits(int64_t w, int64_t h) {
  try {
    CheckImageSize(w, h, 4);
    return true;
  } catch (const ImageError&) {
    return false;
  }
}

// A metafile logo, played at no more pixels than can be shown: by percent, at the scaled size when that is
// smaller (the nearest stretch then has nothing to do); else at its own size when that can fit.
void LoadMetafileLogo(const std::string& file, int image_width, int image_height, const std::function<int()>* percent,
                      std::optional<LogoStrip> fit_strip, PreparedLogo& logo, bool& scaled) {
  const PixelMemory data = ReadWholeFile(file);
  MetafileSize size;
  try {
    size = MetafileCanvasSize(data.data(), data.size());
  } catch (const std::exception& e) {
    throw LogoLoadError(e.what());
  }
  if (percent) {
    const auto [w, h] = PercentSize(size.width, size.height, image_width, image_height, (*percent)());
    if (int64_t(w) * h < int64_t(size.width) * size.height) {
      size = {w, h};
      scaled = true;
    }
  } else if (fit_strip ? !LogoFits(size.width, size.height, image_width, image_height, *fit_strip)
                       : !WithinLimits(size.width, size.height)) {
    logo.too_large = true;
    return;
  }
  try {
    logo.bitmap = scaled && size.width * size.height == 0 ? TBitmap(0, 0, PixelFormat::pf24bit)
                                                            : PlayMetafile(data.data(), data.size(), size);
  } catch (const std::exception& e) {
    throw LogoLoadError(e.what());
  }
}

// The logo's own picture, at 24 bits (only the colour channels are kept).
void LoadLogoPicture(const std::string& file, PreparedLogo& logo) {
  const std::string ext = UpperExtension(file);
  if (LogoRouteOf(ext) == LogoRoute::kGeneral) {
    if (ProbeFormat(file).empty()) throw LogoLoadError("no reader recognises " + file);
    try {
      logo.bitmap = CopyToBitmap(LoadFirstImage(file));
      logo.bitmap.SetPixelFormat(PixelFormat::pf24bit);
    } catch (const std::exception& e) {
      logo.bitmap = TBitmap();  // recognised, but unreadable: an empty logo
      logo.note = e.what();
    }
    return;
  }
  try {
    TBitmap bitmap;
    if (LogoRouteOf(ext) == LogoRoute::kPngLogo) {
      LoadPngAsLogo(file, bitmap);
    } else if (LogoRouteOf(ext) == LogoRoute::kPsp) {
      bitmap = CopyToBitmap(DecodePsp(ReadWholeFile(file)));
    }
    bitmap.SetPixelFormat(PixelFormat::pf24bit);
    logo.bitmap = std::move(bitmap);  // any other extension: empty
  } catch (const std::exception& e) {
    throw LogoLoadError(e.what());
  }
}

}  // namespace

bool HasLogoReader(const std::string& file) {
  return LogoRouteOf(UpperExtension(file)) != LogoRoute::kNone;
}

PreparedLogo PrepareImageLogo(const std::string& file, int image_width, int image_height,
                              const std::function<int()>* percent, std::optional<LogoStrip> fit_strip) {
  PreparedLogo logo;
  bool scaled = false;
  // The percent field is read once, when the scaling first needs it.
  std::optional<int> p;
  const std::function<int()> percent_once = [&] { return p ? *p : *(p = (*percent)()); };
  if (LogoRouteOf(UpperExtension(file)) == LogoRoute::kMetafile) {
    try {
      LoadMetafileLogo(file, image_width, image_height, percent ? &percent_once : nullptr, fit_strip, logo, scaled);
    } catch (const ImageError& e) {  // the file could not be read
      throw LogoLoadError(e.what());
    }
    if (logo.too_large) return logo;
  } else {
    LoadLogoPicture(file, logo);
  }
  if (percent && !scaled) {
    const TBitmap& old = logo.bitmap;
    const auto [w, h] = PercentSize(old.Width(), old.Height(), image_width, image_height, percent_once());
    logo.bitmap = StretchNearest(old, w, h);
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
  return kLogoListColourItems[item >= 0 && item < kLogoListColours ? item : 0].value;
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
  const TextExtent extent = MeasureTextLine(s.text, font);
  if (WithinLimits(std::max<int64_t>(extent.width, 1), std::max<int64_t>(extent.height, 1))) {
    logo.bitmap = DrawTextLine(s.text, font, LogoListColour(s.colour_item), background);
  } else {
    logo.too_large = true;  // no image is that large
  }
  logo.key = kWhite;
  logo.fill = background;
  logo.opaque = s.opaque_background;
  return logo;
}

}  // namespace ravlo
