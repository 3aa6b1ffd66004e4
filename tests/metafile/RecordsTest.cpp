// Hand-made metafiles, one small picture per record family, with the pixels each must give; the DIB
// layouts; text placement and code pages; what a broken file does.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "encoders/Writers.h"
#include "metafile/Builders.h"
#include "metafile/Dib.h"
#include "metafile/Metafile.h"
#include "metafile/Text.h"
#include "platform/Error.h"
#include "platform/Limits.h"
#include "platform/qt/QImageBridge.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::EmfBuilder;
using test::FloatBits;
using test::Rgb;
using test::WmfBuilder;

// Builds small EMF and WMF files in memory, plays them and checks chosen pixels of the resulting
// picture. Play carries bytes through PlayMetafile into a QImage; the EMF builder tests mostly
// select a red brush and no pen first, so a probe inside a shape is pure red and one outside keeps
// the white canvas. Coordinates and sizes are written as raw record parameters, so their order
// follows the file format. Metafile colours hold red in the low byte (kRed is 0x0000FF), while
// QRgb holds it above green and blue (R is 0xFFFF0000), hence the two sets of constants.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;
constexpr QRgb W = 0xFFFFFFFF, R = 0xFFFF0000, B = 0xFF0000FF, G = 0xFF00FF00, K = 0xFF000000;

// EMF record type numbers as the format defines them; a changed value would make a different
// record, not a failed build.
enum : uint32_t {
  kPolygon16 = 86, kPolyPolygon16 = 91, kWindowExt = 9, kViewportExt = 11, kSetPixel = 15, kMapMode = 17,
  kFillMode = 19, kTextAlign = 22, kBkColour = 25, kBkMode = 18, kMoveTo = 27, kExclude = 29, kIntersect = 30,
  kSaveDC = 33, kRestoreDC = 34, kWorldXform = 35, kSelect = 37, kCreatePen = 38, kCreateBrush = 39,
  kEllipse = 42, kRectangle = 43, kPie = 47, kLineTo = 54, kBeginPath = 59, kEndPath = 60, kCloseFigure = 61,
  kFillPath = 62, kComment = 70, kBitBlt = 76, kStretchDIBits = 81, kExtTextOutW = 84,
};
// The high bit marks a stock object, and 8 is the null pen, so this handle can be selected without
// a create record.
constexpr uint32_t kNullPen = 0x80000008;

QImage Play(const std::vector<uint8_t>& bytes) { return ToQImage(PlayMetafile(bytes.data(), bytes.size())); }
// Packs a 16-bit point with x in the low half and y in the high half: P16(12, 36) is 0x0024000C.
// The step through uint16_t keeps a negative x from spreading its sign bits over y.
uint32_t P16(int x, int y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }
// Does not change the sign: the caller passes the negative number and gets its two's complement
// bits, so Neg(-63) is 0xFFFFFFC1.
uint32_t Neg(int v) { return static_cast<uint32_t>(v); }

// A red solid brush selected and the null pen, so that shapes fill exactly their interior.
void RedFill(EmfBuilder& e, uint32_t colour = kRed) {
  // Takes object handle 1, so a case that creates another object while this brush is still wanted
  // must use a different handle, as the restore case does with 2.
  e.Rec(kCreateBrush, {1, 0, colour, 0}).Rec(kSelect, {1}).Rec(kSelect, {kNullPen});
}

// Appends a StretchDIBits record from a packed DIB. info_size is where the header with its palette
// or masks ends and the pixel bytes begin; it must not exceed dib.size(), or the unsigned
// subtraction for the bits' length wraps.
void AddStretchDib(EmfBuilder& e, const std::vector<uint8_t>& dib, size_t info_size, int src_w, int src_h,
                   QRect dest, uint32_t rop) {
  // Offsets count from the start of the record: 8 bytes of type and size plus 18 parameters of 4
  // bytes make 80. Adding or removing a parameter below moves this number too.
  const uint32_t off_bmi = 80, off_bits = static_cast<uint32_t>(80 + info_size);
  e.Raw(kStretchDIBits,
        {0, 0, 47, 47, uint32_t(dest.x()), uint32_t(dest.y()), 0, 0, uint32_t(src_w), uint32_t(src_h), off_bmi,
         uint32_t(info_size), off_bits, uint32_t(dib.size() - info_size), 0, rop, uint32_t(dest.width()),
         uint32_t(dest.height())},
        dib);
}

struct Probe {
  int x, y;
  QRgb colour;
};

struct RecordCase {
  const char* name;
  std::function<void(EmfBuilder&)> build;
  std::vector<Probe> probes;
};

// Runs a table of record sequences, each on its own 48 x 48 canvas so that no brush, clip or
// mapping passes from one case to the next. Probes sit on both sides of an expected edge where a
// wrong mapping or clip would show.
TEST(MetafileRecords, EachFamilyGivesItsPixels) {
  const std::vector<RecordCase> cases = {
      {"rectangle", [](EmfBuilder& e) { RedFill(e); e.Rec(kRectangle, {10, 10, 30, 30}); },
       {{20, 20, R}, {10, 10, R}, {5, 5, W}, {35, 35, W}}},
      {"anisotropic mapping",
       [](EmfBuilder& e) {
         RedFill(e);
         // Ten logical units make one pixel (480 / 48), so the rectangle from 100 to 300 covers
         // pixels 10 to 30. The mode comes before the extents because GDI ignores extents in the
         // fixed modes.
         e.Rec(kMapMode, {8}).Rec(kWindowExt, {480, 480}).Rec(kViewportExt, {48, 48});
         e.Rec(kRectangle, {100, 100, 300, 300});
       },
       {{20, 20, R}, {5, 5, W}, {35, 35, W}}},
      {"isotropic mapping keeps the aspect",
       [](EmfBuilder& e) {
         RedFill(e);
         // The axes alone would give 0.48 and 0.24 pixels a unit; the isotropic mode uses the
         // smaller for both, so 100 units are 24 pixels wide. With separate scales the probe at
         // (36, 40) would be red.
         e.Rec(kMapMode, {7}).Rec(kWindowExt, {100, 200}).Rec(kViewportExt, {48, 48});
         e.Rec(kRectangle, {0, 0, 100, 200});  // 24 x 48 pixels
       },
       {{12, 40, R}, {36, 40, W}}},
      {"metric mapping turns y up",
       [](EmfBuilder& e) {
         RedFill(e);
         e.Rec(kMapMode, {2});                         // 0.1 mm, y up
         // The bottom is negative because y grows upwards from the top left corner; a positive
         // value would put the rectangle above the canvas.
         e.Rec(kRectangle, {0, 0, 127, Neg(-63)});      // 12.7 mm x 6.3 mm from the top left
       },
       {{20, 10, R}, {20, 40, W}}},
      {"world transform",
       [](EmfBuilder& e) {
         RedFill(e);
         // The matrix gives x' = 2x + 4 and y' = 2y, so the square from 5 to 15 lands on x 14 to
         // 34 and y 10 to 30. The white probe at x = 12 would be red if the shift were lost.
         e.Rec(kWorldXform, {FloatBits(2), 0, 0, FloatBits(2), FloatBits(4), 0});
         e.Rec(kRectangle, {5, 5, 15, 15});
       },
       {{20, 20, R}, {12, 12, W}, {36, 20, W}}},
      {"restore to a relative level",
       [](EmfBuilder& e) {
         RedFill(e);
         // The first save holds the red brush, the second the blue one. Restoring -2 must go back
         // past both to red; -1 would leave blue.
         e.Rec(kSaveDC, {}).Rec(kCreateBrush, {2, 0, kBlue, 0}).Rec(kSelect, {2}).Rec(kSaveDC, {});
         e.Rec(kRestoreDC, {Neg(-2)});
         e.Rec(kRectangle, {0, 0, 48, 48});
       },
       {{20, 20, R}}},
      {"intersect and exclude clip",
       [](EmfBuilder& e) {
         RedFill(e);
         // What remains is x 0 to 23 and y 10 to 47. Right and bottom edges are exclusive, which
         // the neighbouring probes at x = 23 (red) and x = 24 (white) pin down.
         e.Rec(kIntersect, {0, 0, 24, 48}).Rec(kExclude, {0, 0, 24, 10});
         e.Rec(kRectangle, {0, 0, 48, 48});
       },
       {{10, 20, R}, {40, 20, W}, {10, 5, W}, {23, 47, R}, {24, 20, W}}},
      {"filled path",
       [](EmfBuilder& e) {
         RedFill(e);
         // The triangle's long side runs along x + y = 48, so (10, 10) is inside and (30, 30)
         // outside. The second figure is left open on purpose of the probe at (43, 43): filling
         // closes it.
         e.Rec(kBeginPath, {}).Rec(kMoveTo, {4, 4}).Rec(kLineTo, {44, 4}).Rec(kLineTo, {4, 44});
         e.Rec(kCloseFigure, {});
         e.Rec(kMoveTo, {40, 40}).Rec(kLineTo, {46, 40}).Rec(kLineTo, {46, 46}).Rec(kLineTo, {40, 46});
         e.Rec(kEndPath, {}).Rec(kFillPath, {0, 0, 47, 47});
       },
       {{10, 10, R}, {30, 30, W}, {43, 43, R}, {38, 43, W}}},
      {"poly-polygon, alternate fill leaves the hole",
       [](EmfBuilder& e) {
         RedFill(e);
         e.Rec(kFillMode, {1});
         // After the bounds come 2 polygons, 8 points in all and 4 points for each, then the
         // points. The centre lies inside both rings, an even number of crossings, so the
         // alternate rule leaves it empty.
         e.Rec(kPolyPolygon16, {0, 0, 47, 47, 2, 8, 4, 4, P16(0, 0), P16(48, 0), P16(48, 48), P16(0, 48),
                                P16(12, 12), P16(36, 12), P16(36, 36), P16(12, 36)});
       },
       {{5, 5, R}, {24, 24, W}}},
      {"poly-polygon, winding fill covers it",
       [](EmfBuilder& e) {
         RedFill(e);
         // Both rings run in the same direction, so the centre has winding number 2, which is not
         // zero and is filled. Reversing one ring would bring it to 0 and open the hole again.
         e.Rec(kFillMode, {2});
         e.Rec(kPolyPolygon16, {0, 0, 47, 47, 2, 8, 4, 4, P16(0, 0), P16(48, 0), P16(48, 48), P16(0, 48),
                                P16(12, 12), P16(36, 12), P16(36, 36), P16(12, 36)});
       },
       {{5, 5, R}, {24, 24, R}}},
      {"ellipse", [](EmfBuilder& e) { RedFill(e); e.Rec(kEllipse, {0, 0, 48, 48}); },
       {{24, 24, R}, {2, 2, W}, {45, 45, W}}},
      {"pie, counterclockwise from 0 to 90 degrees",
       [](EmfBuilder& e) { RedFill(e); e.Rec(kPie, {0, 0, 48, 48, 48, 24, 24, 0}); },
       {{34, 14, R}, {14, 14, W}, {14, 34, W}, {34, 34, W}}},
      {"pen lines: cosmetic and geometric",
       [](EmfBuilder& e) {
         // Width 0 gives a line one pixel thick, so row 10 is blue and row 12 white. The pen of
         // width 8 centred on y = 30 spans 26 to 34, which makes rows 27 and 33 red and row 36
         // white.
         e.Rec(kCreatePen, {1, 0, 0, 0, kBlue}).Rec(kSelect, {1});
         e.Rec(kMoveTo, {0, 10}).Rec(kLineTo, {48, 10});
         e.Rec(kCreatePen, {2, 0, 8, 0, kRed}).Rec(kSelect, {2});
         e.Rec(kMoveTo, {0, 30}).Rec(kLineTo, {48, 30});
       },
       {{20, 10, B}, {20, 12, W}, {20, 27, R}, {20, 33, R}, {20, 36, W}}},
      {"set pixel", [](EmfBuilder& e) { e.Rec(kSetPixel, {7, 9, kGreen}); }, {{7, 9, G}, {8, 9, W}, {7, 10, W}}},
      {"EMF+ comments and unknown records are skipped",
       [](EmfBuilder& e) {
         e.Rec(kComment, {8, 0x2B464D45, 0x12345678});
         // Type 200 lies above the highest EMF record type, 122, so a player can get past it only
         // by its size field.
         e.Rec(200, {1, 2, 3});
         RedFill(e);
         e.Rec(kRectangle, {0, 0, 48, 48});
       },
       {{20, 20, R}}},
      {"pattern blits",
       [](EmfBuilder& e) {
         RedFill(e);
         // Fills a strip 12 pixels wide. The bitmap offsets and sizes at the end are zero, since
         // these raster operations use only the brush and the destination.
         auto blit = [&](int x, uint32_t rop) {
           e.Rec(kBitBlt, {0, 0, 47, 47, uint32_t(x), 0, 12, 48, rop, 0, 0, FloatBits(1), 0, 0, FloatBits(1), 0, 0,
                           0, 0, 0, 0, 0, 0});
         };
         blit(0, 0x00F00021);   // PATCOPY
         blit(12, 0x00000042);  // BLACKNESS
         blit(24, 0x00FF0062);  // WHITENESS
         // Order matters here: the strip at 12 is blackened, then inverted to white; the other way
         // round it would end black.
         blit(12, 0x00550009);  // DSTINVERT over the black
       },
       {{5, 5, R}, {17, 5, W}, {29, 5, W}, {40, 5, W}}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder e(48, 48);
    c.build(e);
    const QImage img = Play(e.Bytes());
    // Checked before the probes, which would otherwise read outside a picture of the wrong size. A
    // failure here leaves the whole test, so later cases do not run.
    ASSERT_EQ(img.size(), QSize(48, 48));
    for (const Probe& p : c.probes)
      EXPECT_EQ(img.pixel(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
  }
}

TEST(MetafileRecords, DibLayoutsAndRasterOperations) {
  struct DibCase {
    const char* name;
    std::vector<uint8_t> dib;
    size_t info_size;
    // Expected colours of the four corners as seen on the picture; in a bottom-up DIB the first
    // stored row supplies bl and br.
    QRgb tl, tr, bl, br;
  };
  // Palette entries are 0xRRGGBB here, the opposite order to kRed and kBlue above.
  const uint32_t black = 0, white = 0xFFFFFF, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  // Rows are padded to 4 bytes and stored bottom row first, unless the height is negative. In the
  // 1-bit case 0x80 is the bottom row, white then black, and 0x40 the top, black then white. In
  // the 8-bit RLE case {2, 1} is two green pixels, {0, 0} ends the row, {1, 0} and {1, 1} are one
  // red and one green, and {0, 1} ends the bitmap. The bit-field masks are not the usual ones: a
  // reader that ignored them would show the red pixel 0x0000FF00 as green.
  const std::vector<DibCase> cases = {
      {"1 bit", test::Dib(2, 2, 1, 0, {black, white}, {0x80, 0, 0, 0, 0x40, 0, 0, 0}), 48, K, W, W, K},
      {"4 bits", test::Dib(2, 2, 4, 0, {red, green, blue}, {0x12, 0, 0, 0, 0x00, 0, 0, 0}), 52, R, R, G, B},
      {"8 bits RLE", test::Dib(2, 2, 8, 1, {red, green}, {2, 1, 0, 0, 1, 0, 1, 1, 0, 1}), 48, R, G, G, G},
      {"4 bits RLE", test::Dib(2, 2, 4, 2, {red, green, blue}, {2, 0x12, 0, 0, 2, 0x00, 0, 1}), 52, R, R, G, B},
      {"16 bits", test::Dib(2, 2, 16, 0, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}), 40, B, W, R, G},
      {"24 bits top-down",
       test::Dib(2, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}), 40, R, G, B, K},
      {"32 bits with bit fields",
       test::Dib(2, 2, 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000},
                 {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255}),
       52, B, W, R, G},
  };
  for (const DibCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmfBuilder e(48, 48);
    AddStretchDib(e, c.dib, c.info_size, 2, 2, QRect(0, 0, 48, 48), 0x00CC0020);
    const QImage img = Play(e.Bytes());
    // Each source pixel covers 24 x 24 pixels, so 10 and 37 lie well inside the quadrants, away
    // from any blending at the seam.
    EXPECT_EQ(img.pixel(10, 10), c.tl);
    EXPECT_EQ(img.pixel(37, 10), c.tr);
    EXPECT_EQ(img.pixel(10, 37), c.bl);
    EXPECT_EQ(img.pixel(37, 37), c.br);
  }
  // Raster operations of a white-and-red picture over a red background: AND keeps red where the source
  // is white, OR whitens it, XOR and NOTSRCCOPY invert.
  struct RopCase {
    uint32_t rop;
    QRgb over_white, over_red;
  };
  // One row of two pixels in blue, green, red order, white then red, with two bytes of padding.
  const std::vector<uint8_t> two = test::Dib(2, 1, 24, 0, {}, {255, 255, 255, 0, 0, 255, 0, 0});
  // Over red, XOR turns white into FFFFFF ^ FF0000 = 00FFFF, cyan, and red into black. NOTSRCCOPY
  // ignores the background: white becomes black and red becomes cyan.
  for (const RopCase& c : std::vector<RopCase>{{0x00CC0020, W, R},
                                               {0x008800C6, R, R},
                                               {0x00EE0086, W, R},
                                               {0x00660046, 0xFF00FFFF, K},
                                               {0x00330008, K, 0xFF00FFFF}}) {
    SCOPED_TRACE(c.rop);
    EmfBuilder e(48, 48);
    RedFill(e);
    e.Rec(kRectangle, {0, 0, 48, 48});
    AddStretchDib(e, two, 40, 2, 1, QRect(0, 0, 48, 48), c.rop);
    const QImage img = Play(e.Bytes());
    EXPECT_EQ(img.pixel(10, 24), c.over_white);
    EXPECT_EQ(img.pixel(37, 24), c.over_red);
  }
}

// Round trip through EncodeEmf and PlayMetafile with no tolerance. Width 37 needs 111 bytes a row
// and so one byte of padding in a DIB, while width 200 needs none.
TEST(MetafileRecords, OurEmfWriterPlaysBackToTheExactPixels) {
  for (QSize size : {QSize(1, 1), QSize(37, 23), QSize(200, 133)}) {
    const TBitmap original = test::RandomBitmap(size.width(), size.height(), 7);
    const FileBytes emf = EncodeEmf(original);
    const TBitmap played = PlayMetafile(emf.data(), emf.size());
    ASSERT_EQ(played.Width(), original.Width());
    ASSERT_EQ(played.Height(), original.Height());
    // Compares three bytes for each pixel and leaves out the row padding, which carries no picture
    // data.
    for (int y = 0; y < original.Height(); ++y)
      ASSERT_EQ(0, std::memcmp(played.ScanLine(y), original.ScanLine(y), size_t(original.Width()) * 3)) << "row " << y;
  }
}

// Ink columns of a picture: the leftmost and rightmost non-white column.
std::pair<int, int> InkColumns(const QImage& img) {
  // A blank picture leaves these start values, {width, -1}, so callers must test right >= 0 before
  // using the columns.
  int left = img.width(), right = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != W) left = std::min(left, x), right = std::max(right, x);
  return {left, right};
}

// Gives the UTF-16 code units with no terminator; the text record carries the character count
// itself.
std::vector<uint8_t> Utf16(const std::u16string& s) {
  std::vector<uint8_t> b;
  for (char16_t c : s) test::Put16(b, c);
  return b;
}

TEST(MetafileText, AlignmentPlacesTheTextAroundItsPoint) {
  struct AlignCase {
    uint32_t align;
    bool left_of_point, right_of_point;
  };
  // 0, 2 and 6 are left, right and centre. Centre contains the bit of right, so testing that bit
  // alone would take centred text for right-aligned.
  for (const AlignCase& c : std::vector<AlignCase>{{0, false, true}, {2, true, false}, {6, true, true}}) {
    SCOPED_TRACE(c.align);
    EmfBuilder e(96, 48);
    // 24 puts the reference point on the baseline; background mode 1 is transparent, so only the
    // glyphs leave ink.
    e.Rec(kTextAlign, {c.align | 24}).Rec(kBkMode, {1});
    // The point is (48, 30), with 3 characters at offset 76: 8 bytes of type and size plus 17
    // parameters of 4 bytes.
    e.Raw(kExtTextOutW, {0, 0, 95, 47, 1, 0, 0, 48, 30, 3, 76, 0, 0, 0, 0, 0, 0}, Utf16(u"HHH"));
    const auto [left, right] = InkColumns(Play(e.Bytes()));
    ASSERT_GE(right, 0) << "no text drawn";
    // The limits 47 and 49 allow a pixel of overhang or antialiasing around x = 48.
    EXPECT_EQ(left < 47, c.left_of_point);
    EXPECT_EQ(right > 49, c.right_of_point);
  }
}

TEST(MetafileText, OpaqueRectangleTakesTheBackgroundColour) {
  EmfBuilder e(48, 48);
  e.Rec(kBkColour, {kGreen}).Rec(kBkMode, {1});
  // Option 2 asks for the opaque rectangle, here 10 to 30 on both axes. The text is one space, so
  // the green can come only from that fill, even though the background mode is transparent.
  e.Raw(kExtTextOutW, {0, 0, 47, 47, 1, 0, 0, 4, 4, 1, 76, 2, 10, 10, 30, 30, 0}, Utf16(u" "));
  const QImage img = Play(e.Bytes());
  EXPECT_EQ(img.pixel(20, 20), G);
  EXPECT_EQ(img.pixel(5, 5), W);
}

TEST(MetafileText, EightBitTextFollowsTheFontCharacterSet) {
  struct CodePageCase {
    std::vector<uint8_t> bytes;
    uint8_t charset;
    QString text;
  };
  // Character sets 204, 0 and 238 stand for Windows code pages 1251, 1252 and 1250. Byte 0xB9
  // tells the last two apart: it is ą in 1250 but a superscript one in 1252.
  const std::vector<CodePageCase> cases = {
      {{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, 204, QString::fromUtf8("Привет")},
      {{0x80, 0x41, 0xE9}, 0, QString::fromUtf8("€Aé")},
      {{0x41, 0xB9}, 238, QString::fromUtf8("Aą")},
  };
  for (const CodePageCase& c : cases) {
    EXPECT_EQ(metafile::DecodeAnsi(metafile::ByteSpan(c.bytes.data(), c.bytes.size()), c.charset), c.text);
  }
  // A double-byte character takes the advances of both its bytes.
  const std::vector<uint8_t> gbk = {0x41, 0xD6, 0xD0};
  std::vector<size_t> widths;
  const QString s = metafile::DecodeAnsi(metafile::ByteSpan(gbk.data(), gbk.size()), 134, &widths);
  EXPECT_EQ(s, QString::fromUtf8("A中"));
  // One entry for each decoded character, counting the bytes it came from: 1 for A, 2 for the pair
  // 0xD6 0xD0.
  EXPECT_EQ(widths, (std::vector<size_t>{1, 2}));
}

TEST(MetafileWmf, PlaceableAndPlainFilesMapTheirWindowOntoTheCanvas) {
  // Draws nothing itself: it only selects a red brush and a null pen. WMF objects are numbered in
  // order of creation, so the brush is 0 and the pen 1, provided nothing was created before.
  auto red_square = [](WmfBuilder& w) {
    w.Rec(0x02FC, {0, 0x00FF, 0, 0});  // CreateBrushIndirect: solid red
    w.Rec(0x012D, {0});
    w.Rec(0x012D, {0}, {});
    w.Rec(0x02FA, {5, 0, 0, 0, 0});  // CreatePenIndirect: null pen
    w.Rec(0x012D, {1});
  };
  {
    // Placeable: a box of 2 x 1 inches at 1440 units per inch is 192 x 96 pixels.
    WmfBuilder w;
    // WMF stores these parameters in reverse, y before x: the window is 2880 wide and 1440 high.
    // The rectangle below likewise reads bottom, right, top, left.
    w.Rec(0x020B, {0, 0}).Rec(0x020C, {1440, 2880});
    red_square(w);
    w.Rec(0x041B, {1440, 1440, 0, 0});  // Rectangle: the left half
    const QImage img = Play(w.Bytes(true, 2880, 1440, 1440));
    ASSERT_EQ(img.size(), QSize(192, 96));
    EXPECT_EQ(img.pixel(40, 40), R);
    EXPECT_EQ(img.pixel(150, 40), W);
  }
  {
    // Without the placeable header the first window extent is the size in pixels.
    WmfBuilder w;
    w.Rec(0x020C, {30, 60});
    red_square(w);
    // Polygon points, unlike the rectangle's corners, come x first: (0, 0), (60, 0), (0, 30).
    w.Rec(0x0324, {3, 0, 0, 60, 0, 0, 30});  // Polygon: the upper-left triangle
    const QImage img = Play(w.Bytes(false));
    ASSERT_EQ(img.size(), QSize(60, 30));
    EXPECT_EQ(img.pixel(5, 5), R);
    EXPECT_EQ(img.pixel(55, 25), W);
  }
  {
    // Without either, the bounds of what it draws fill the canvas, one unit a pixel.
    WmfBuilder w;
    red_square(w);
    w.Rec(0x041B, {70, 60, 30, 20});  // Rectangle (20, 30) to (60, 70)
    const QImage img = Play(w.Bytes(false));
    // 60 - 20 by 70 - 30 gives 40 x 40, and the drawing moves to the corner: pixel (1, 1) is the
    // logical point (21, 31).
    ASSERT_EQ(img.size(), QSize(40, 40));
    EXPECT_EQ(img.pixel(1, 1), R);
    EXPECT_EQ(img.pixel(38, 38), R);
  }
}

TEST(MetafileDib, RunLengthBitmapsAreDecodedNoLargerThanTheirDestination) {
  // A 16000 x 16000 run-length DIB of a few bytes (one red run on its bottom row) over a 48 x 48 picture:
  // with pixel buffers capped at 1 MB it still plays, so it was decoded at about the destination's size.
  const ImageLimits keep = CurrentLimits();
  // At full size the picture would need 256 million pixels, far more than this 1 MB allows even at
  // one byte each.
  CurrentLimits().max_bytes = 1 << 20;
  EmfBuilder e(48, 48);
  // 255 pixels of colour 1, then the end of the bitmap. Scaled by 48 / 16000 the run is under one
  // pixel wide, hence the single red probe in the corner.
  const std::vector<uint8_t> runs = {255, 1, 0, 1};
  AddStretchDib(e, test::Dib(16000, 16000, 8, 1, {0x000000, 0xFF0000}, runs), 48, 16000, 16000,
                QRect(0, 0, 48, 48), 0x00CC0020);
  QImage img;
  EXPECT_NO_THROW(img = Play(e.Bytes()));
  // Restored before the first ASSERT, which could leave the test early and keep the small limit
  // for later ones.
  CurrentLimits() = keep;
  ASSERT_EQ(img.size(), QSize(48, 48));
  EXPECT_EQ(img.pixel(0, 47), R);  // the run's first pixels
  EXPECT_EQ(img.pixel(20, 20), K);
}

TEST(MetafileErrors, BrokenFilesFailOrKeepWhatCameBefore) {
  auto fails = [](const std::vector<uint8_t>& bytes) {
    EXPECT_THROW(PlayMetafile(bytes.data(), bytes.size()), ImageError);
  };
  fails({});
  fails({'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e'});
  std::vector<uint8_t> emf = EmfBuilder(48, 48).Bytes();
  // An EMF header takes at least 88 bytes, so 40 end inside it.
  fails(std::vector<uint8_t>(emf.begin(), emf.begin() + 40));  // a header cut short
  fails(WmfBuilder().Rec(0x0201, {0, 0}).Bytes(false));  // no window extent and nothing drawn: no size
  fails(EmfBuilder(48 * 1000, 48).Bytes());             // a canvas over the size limit
  {
    // A plain bitmap whose pixels are not in its record is skipped; the records around it are drawn.
    EmfBuilder e(48, 48);
    RedFill(e);
    // The header promises 100000 x 100000 pixels of 3 bytes, 30 billion bytes, and the record
    // holds 4. That size also overflows 32 bits.
    AddStretchDib(e, test::Dib(100000, 100000, 24, 0, {}, {0, 0, 0, 0}), 40, 1, 1, QRect(0, 0, 48, 48), 0x00CC0020);
    e.Rec(kRectangle, {0, 0, 48, 48});
    EXPECT_EQ(Play(e.Bytes()).pixel(20, 20), R);
  }
  {
    // A record whose counts run past its end is skipped; the records around it are drawn.
    EmfBuilder e(48, 48);
    RedFill(e);
    // Claims 1000 points and supplies one.
    e.Rec(kPolygon16, {0, 0, 47, 47, 1000, P16(0, 0)});
    e.Rec(kRectangle, {0, 0, 48, 48});
    EXPECT_EQ(Play(e.Bytes()).pixel(20, 20), R);
  }
  {
    // A record that runs past the end of the file ends the picture there.
    EmfBuilder e(48, 48);
    RedFill(e);
    e.Rec(kRectangle, {0, 0, 24, 48});
    std::vector<uint8_t> bytes = e.Bytes();
    // The end record is 20 bytes long. In its place goes a rectangle's type and a size of nearly 2
    // GB with no body; added to its offset, that size passes the largest signed 32-bit number.
    bytes.erase(bytes.end() - 20, bytes.end());  // drop the end record
    test::Put32(bytes, kRectangle);
    test::Put32(bytes, 0x7FFFFFF0);
    const QImage img = Play(bytes);
    EXPECT_EQ(img.pixel(10, 20), R);
    EXPECT_EQ(img.pixel(40, 20), W);
  }
}

}  // namespace
}  // namespace ravlo
