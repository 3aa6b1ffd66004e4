// One line of text drawn on a bitmap with the platform's fonts (fontconfig through Qt), for text logos.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace ravlo {

struct TextFont {
  std::string face;     // family name as the user chose it; fontconfig picks the face ("Arial" -> a metric twin)
  int pixel_size = 27;  // em height in pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// Makes sure a Qt GUI application exists for fonts and painting: the running window's, or else one created
// once on the offscreen platform (for ravlo-batch and tests, which have no display). Throws ImageError when a
// non-GUI Qt application is already running.
void EnsureGuiApplication();

struct TextExtent {
  int64_t width = 0;  // advance width
  int64_t height = 0;  // ascent + descent
};

// The text's extent in the font, measured without drawing (a text far too long to draw is still measured).
TextExtent MeasureTextLine(const std::string& text_utf8, const TextFont& font);

// A 24-bit bitmap as large as the text's extent in the font (advance width by ascent + descent), filled with
// the background colour, with the text drawn at (0, 0) in the text colour, without antialiasing, so that every
// pixel is either a glyph pixel in exactly the text colour or background. Colours are 0x00BBGGRR.
TBitmap DrawTextLine(const std::string& text_utf8, const TextFont& font, TColor text_colour, TColor background);

}  // namespace ravlo
