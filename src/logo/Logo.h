// The logo: prepared from a picture file or a line of text, then placed on an image at an anchor or on a
// strip added beside it, turned, blended and stamped. These functions take the logo dialog's values as plain
// arguments; the batch reads them from the dialog and answers the sliders and the notice (pipeline/Batch.h).
#pragma once
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Bitmap.h"
#include "platform/NamedList.h"
#include "platform/Palette.h"

namespace ravlo {

// The logo file cannot be loaded: the batch shows "Невозможно загрузить файл логотипа!" and ends.
class LogoLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A prepared logo: the bitmap (24 bits; 0 x 0 for an empty logo, which stamps nothing), the colour that
// blending leaves alone, the colour that fills the corners of a turned logo, and how it is drawn.
struct PreparedLogo {
  TBitmap bitmap;
  TColor key = 0;
  TColor fill = 0;
  bool opaque = false;  // false: keyed (the bottom-left pixel's colour is left out when drawing)
  // The logo was not drawn because it cannot fit the image (or any image): placing it gives the logo-size
  // notice, as a drawn logo of that size would.
  bool too_large = false;
  // Why a recognised logo file gave an empty logo, in its reader's words ("" otherwise).
  std::string note;
};

enum class LogoStrip { None, Right, Bottom };  // None: on the image

// The placement's fit test, on the logo's size before it is turned: on the image the image must be larger
// in both directions; the bottom strip needs a logo narrower than the image, the right strip one narrower
// than the image is high (it is turned upright there).
bool LogoFits(int64_t logo_width, int64_t logo_height, int image_width, int image_height, LogoStrip strip);

// The picture logo of `file` for an image of image_width x image_height. The extension (any letter case)
// chooses the reader: the general readers for .BMP .JPG .JPEG .GIF .TGA .JNG .PSD .PDD .TIFF .TIF .PCX
// (recognised by content; recognised by none: LogoLoadError; recognised but unreadable: empty logo); the
// PNG logo loader for .PNG, the metafile player for .WMF and .EMF, the PSP reader for .PSP (any failure:
// LogoLoadError); any other extension: empty logo. When `percent` is given, the logo is scaled with the
// nearest stretch so that its longer side becomes (image's longer side x percent()) div 100; percent() is
// called only then, after loading, and may throw. Scaling an empty logo throws std::runtime_error.
// Key and fill: the bottom-left pixel's colour after scaling; drawn keyed. A recognised but unreadable file
// sets `note`. A metafile is played at no more pixels than can be shown: scaled by percent, at the scaled
// size; otherwise at its own size, unless that cannot fit (by LogoFits with `fit_strip`, or larger than any
// image when no strip is given): then it is not played and the logo is too_large.
PreparedLogo PrepareImageLogo(const std::string& file, int image_width, int image_height,
                              const std::function<int()>* percent,
                              std::optional<LogoStrip> fit_strip = std::nullopt);

// True when the file's extension chooses one of the logo's readers above (otherwise the logo is empty).
bool HasLogoReader(const std::string& file);

// The settings of a text logo as the dialog holds them.
struct TextLogoSettings {
  std::string text;
  std::string face = "Arial";
  int size_item = 8;     // item of the size list 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72
  int style_item = -1;   // 0 regular, 1 bold, 2 italic, 3 underline; -1 (nothing chosen): regular
  int colour_item = 10;  // item of the colour list (LogoListColour)
  bool opaque_background = false;  // "Использовать непрозрачный фон", and the logo is on the image
  TColor background = 0;
};

// The text logo: a bitmap of the text's extent, background colour (white unless opaque) with the glyphs in
// the font colour. Key white; fill white, or the background when opaque; keyed unless opaque. A text too
// long to draw (larger than any image) is too_large.
PreparedLogo PrepareTextLogo(const TextLogoSettings& settings);

// The size list's points (an item outside the list: 20, the list's designed text) and their pixel size at
// 96 dots per inch, MulDiv(points, 96, 72) with halves away from zero.
int FontPointsOfItem(int item);
int FontPixelSize(int points);
// The colour lists' entries: 0 "По умолчанию" (black), then the 16 standard colours, so that item 10 is red.
// The logo dialog's two colour lists, the text logo and the colour flags of ravlo-batch all read this table.
inline constexpr NamedItem<TColor> kLogoListColourItems[] = {
    {"По умолчанию", nullptr, MakeColor(0, 0, 0)},
    {"Чёрный", "black", MakeColor(0, 0, 0)},
    {"Тёмно-красный", "maroon", MakeColor(0x80, 0, 0)},
    {"Зелёный", "green", MakeColor(0, 0x80, 0)},
    {"Оливковый", "olive", MakeColor(0x80, 0x80, 0)},
    {"Тёмно-синий", "navy", MakeColor(0, 0, 0x80)},
    {"Фиолетовый", "purple", MakeColor(0x80, 0, 0x80)},
    {"Сине-зелёный", "teal", MakeColor(0, 0x80, 0x80)},
    {"Серый", "grey", MakeColor(0x80, 0x80, 0x80), "gray"},
    {"Серебристый", "silver", MakeColor(0xC0, 0xC0, 0xC0)},
    {"Красный", "red", MakeColor(0xFF, 0, 0)},
    {"Лайм", "lime", MakeColor(0, 0xFF, 0)},
    {"Жёлтый", "yellow", MakeColor(0xFF, 0xFF, 0)},
    {"Синий", "blue", MakeColor(0, 0, 0xFF)},
    {"Фуксия", "fuchsia", MakeColor(0xFF, 0, 0xFF)},
    {"Голубой", "aqua", MakeColor(0, 0xFF, 0xFF)},
    {"Белый", "white", MakeColor(0xFF, 0xFF, 0xFF)},
};
constexpr int kLogoListColours = static_cast<int>(std::size(kLogoListColourItems));
static_assert(kLogoListColours == 17, "the settings file keeps the font colour as an item of these 17");
// The colour of an item; any other item: black.
TColor LogoListColour(int item);

// Where the logo goes.
enum class LogoAnchor { None, TopLeft, TopRight, BottomLeft, BottomRight, Centre };
struct LogoPlacement {
  LogoAnchor anchor = LogoAnchor::BottomLeft;
  LogoStrip strip = LogoStrip::None;
  int transparency = 0;  // 0..255
  int angle = 0;         // degrees, clockwise (on the image only)
  bool preview = false;  // the preview's order of work on the right strip (the same numbers)
};

// What placement asks of its surroundings: the offset sliders and the logo-size notice.
class LogoSliders {
 public:
  virtual ~LogoSliders() = default;
  // Sets the X (or Y) slider's maximum (0 or less becomes 1; a position above it is lowered to it and stays
  // lowered) and returns the slider's position.
  virtual int SetMaximumX(int maximum) = 0;
  virtual int SetMaximumY(int maximum) = 0;
  // The logo does not fit: the notice "Размер логотипа" (unless the user asked not to see it again).
  virtual void LogoTooLarge() = 0;
};

// Places and stamps the logo on the image, in place: the fit test, the slider maxima, the turn, the anchor or
// strip, the blend with the key colour and the keyed or opaque draw clipped to the image. A logo that does not
// fit (or was too large to prepare) leaves the image unchanged after LogoTooLarge().
void PlaceLogo(TBitmap& image, PreparedLogo& logo, const LogoPlacement& placement, LogoSliders& sliders);

// Draws logo onto image with its top-left pixel at (x, y), clipped to the image, without scaling: keyed
// leaves out the pixels of the colour of the logo's bottom-left pixel, opaque copies every pixel. Both
// bitmaps must be 24-bit.
void DrawLogo(TBitmap& image, const TBitmap& logo, int x, int y, bool opaque);

}  // namespace ravlo
