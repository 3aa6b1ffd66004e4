// Windows metafiles: an optional placeable header (the picture's bounding box and units per inch), the
// metafile header, then records of (size in 16-bit words, function, parameters) up to the end record.
// Coordinates are 16-bit logical units; the window fills the canvas.
#include <QPicture>
#include <cmath>
#include <optional>

#include "metafile/Dib.h"
#include "metafile/Gdi.h"
#include "metafile/Players.h"
#include "metafile/Text.h"
#include "platform/Limits.h"

namespace ravlo::metafile {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// The record functions played (the low byte numbers the function, the high byte its parameter words).
enum : uint16_t {
  kSaveDC = 0x001E, kCreatePalette = 0x00F7, kSetBkMode = 0x0102, kSetMapMode = 0x0103, kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106, kSetTextCharExtra = 0x0108, kRestoreDC = 0x0127, kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D, kSetTextAlign = 0x012E, kDibCreatePatternBrush = 0x0142, kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9, kSetBkColor = 0x0201, kSetTextColor = 0x0209, kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C, kOffsetWindowOrg = 0x020F, kLineTo = 0x0213, kMoveTo = 0x0214, kOffsetClipRgn = 0x0220,
  kCreatePenIndirect = 0x02FA, kCreateFontIndirect = 0x02FB, kCreateBrushIndirect = 0x02FC, kPolygon = 0x0324,
  kPolyline = 0x0325, kScaleWindowExt = 0x0410, kExcludeClipRect = 0x0415, kIntersectClipRect = 0x0416,
  kEllipse = 0x0418, kRectangle = 0x041B, kSetPixel = 0x041F, kTextOut = 0x0521, kPolyPolygon = 0x0538,
  kRoundRect = 0x061C, kPatBlt = 0x061D, kCreateRegion = 0x06FF, kArc = 0x0817, kPie = 0x081A, kChord = 0x0830,
  kDibBitBlt = 0x0940, kExtTextOut = 0x0A32, kDibStretchBlt = 0x0B41, kSetDibToDev = 0x0D33, kStretchDib = 0x0F43,
};

struct WmfLayout {
  bool placeable = false;
  QRectF bbox;  // placeable: left, top, right, bottom in logical units
  double units_per_inch = 0;
  size_t records = 0;  // offset of the first record
};

WmfLayout ReadLayout(ByteSpan file) {
  WmfLayout w;
  size_t at = 0;
  if (file.Holds(0, 4) && file.U32(0) == kPlaceableKey) {
    w.placeable = true;
    w.bbox = QRectF(QPointF(file.I16(6), file.I16(8)), QPointF(file.I16(10), file.I16(12)));
    w.units_per_inch = file.U16(14);
    at = 22;
  }
  const uint16_t type = file.U16(at), header_words = file.U16(at + 2);
  if ((type != 1 && type != 2) || header_words != 9) throw ImageError("not a Windows metafile");
  w.records = at + 18;
  return w;
}

QRgb Colour(ByteSpan p, size_t o) { return qRgb(p.U8(o), p.U8(o + 1), p.U8(o + 2)); }
// Points and rectangles come with y first and the right-bottom corner ahead of the left-top one.
QPointF YX(ByteSpan p, size_t o) { return QPointF(p.I16(o + 2), p.I16(o)); }
QRectF BRTL(ByteSpan p, size_t o) { return QRectF(QPointF(p.I16(o + 6), p.I16(o + 4)), QPointF(p.I16(o + 2), p.I16(o))); }

std::vector<QPointF> Points(ByteSpan p, size_t o, size_t count) {
  p.Need(o, count, 4);
  std::vector<QPointF> pts;
  pts.reserve(count);
  for (size_t i = 0; i < count; ++i) pts.emplace_back(p.I16(o + 4 * i), p.I16(o + 4 * i + 2));
  return pts;
}

bool BottomUp(ByteSpan dib) { return dib.U32(0) == 12 || dib.I32(8) > 0; }

void DibBlit(Gdi& gdi, ByteSpan dib, bool pal_colors, QRectF dest, QRectF src, uint32_t rop, bool from_bottom) {
  QSize full;
  const QImage img = DecodePackedDib(dib, pal_colors, gdi.PixelsFor(dest), &full);
  if (from_bottom && BottomUp(dib)) src.moveTop(full.height() - src.top() - src.height());
  gdi.Blit(dest, img, ScaledSource(src, full, img.size()), rop);
}

void Text(Gdi& gdi, QPointF at, ByteSpan bytes, uint32_t options, std::optional<QRectF> rect, ByteSpan dx) {
  TextRun run;
  run.reference = at;
  run.options = options;
  run.rect = rect;
  std::vector<size_t> widths;
  run.text = DecodeAnsi(bytes, gdi.Font().charset, &widths);
  const size_t n = bytes.size();
  // The spacing array counts bytes: a double-byte character advances by the sum of its two.
  if (dx.Holds(0, n, 2) && n > 0 && widths.size() == static_cast<size_t>(run.text.size())) {
    size_t at = 0;
    for (size_t w : widths) {
      double advance = 0;
      for (size_t k = 0; k < w; ++k) advance += dx.I16(2 * (at + k));
      run.advances.push_back(advance);
      at += w;
    }
  }
  gdi.TextOut(run);
}

// The objects of a WMF have no numbers of their own: each takes the lowest free slot.
void Create(Gdi& gdi, GdiObject o) { gdi.CreateObject(gdi.FreeSlot(), std::move(o)); }

// The bytes of p from `at` on (none when p is shorter).
ByteSpan From(ByteSpan p, size_t at) { return p.Sub(at, p.size() - std::min<size_t>(at, p.size())); }

void SetWindowExt(Gdi& gdi, ByteSpan p) {
  const QPointF e = YX(p, 0);
  gdi.SetWindowExt(QSizeF(e.x(), e.y()));
}

void PolyPolygon(Gdi& gdi, ByteSpan p) {
  const size_t polys = p.U16(0);
  p.Need(2, polys, 2);
  size_t at = 2 + 2 * polys;
  std::vector<std::vector<QPointF>> all;
  for (size_t i = 0; i < polys; ++i) {
    const size_t n = p.U16(2 + 2 * i);
    all.push_back(Points(p, at, n));
    at += 4 * n;
  }
  gdi.PolyPolygon(all);
}

void CreatePenIndirect(Gdi& gdi, ByteSpan p) {
  GdiObject o;
  o.kind = GdiObject::kPen;
  o.pen.style = p.U16(0);
  o.pen.width = p.I16(2);
  o.pen.colour = Colour(p, 6);
  Create(gdi, o);
}

void CreateBrushIndirect(Gdi& gdi, ByteSpan p) {
  GdiObject o;
  o.kind = GdiObject::kBrush;
  o.brush.style = p.U16(0);
  o.brush.colour = Colour(p, 2);
  o.brush.hatch = p.U16(6);
  Create(gdi, o);
}

void CreateFontIndirect(Gdi& gdi, ByteSpan p) {
  GdiObject o;
  o.kind = GdiObject::kFont;
  o.font.height = p.I16(0);
  o.font.width = p.I16(2);
  o.font.escapement = p.I16(4);
  o.font.weight = p.I16(8);
  o.font.italic = p.U8(10) != 0;
  o.font.underline = p.U8(11) != 0;
  o.font.strike_out = p.U8(12) != 0;
  o.font.charset = p.U8(13);
  size_t len = 0;
  while (len < 32 && p.Holds(18 + len, 1) && p.U8(18 + len) != 0) ++len;
  o.font.face = DecodeAnsi(p.Sub(18, len), o.font.charset == 2 ? 0 : o.font.charset);
  Create(gdi, o);
}

void DibCreatePatternBrush(Gdi& gdi, ByteSpan p) {
  GdiObject o;
  o.kind = GdiObject::kBrush;
  o.brush.style = 5;
  o.brush.pattern = DecodePackedDib(From(p, 4), p.U16(2) == 1, gdi.CanvasSize());
  Create(gdi, o);
}

// A pattern brush of a device-dependent bitmap: kept as a grey brush.
void CreatePatternBrush(Gdi& gdi) {
  GdiObject o;
  o.kind = GdiObject::kBrush;
  o.brush.colour = qRgb(128, 128, 128);
  Create(gdi, o);
}

// Palettes and regions are read and ignored, but take their slot.
void CreateOther(Gdi& gdi) {
  GdiObject o;
  o.kind = GdiObject::kOther;
  Create(gdi, o);
}

void TextOut(Gdi& gdi, ByteSpan p) {
  const size_t n = p.U16(0);
  const size_t padded = (n + 1) & ~size_t(1);
  Text(gdi, YX(p, 2 + padded), p.Sub(2, n), 0, std::nullopt, ByteSpan());
}

void ExtTextOut(Gdi& gdi, ByteSpan p) {
  const QPointF at = YX(p, 0);
  const size_t n = p.U16(4);
  const uint16_t options = p.U16(6);
  size_t o = 8;
  std::optional<QRectF> rect;
  if (options & 6) {  // ETO_OPAQUE or ETO_CLIPPED: a rectangle of left, top, right, bottom
    rect = QRectF(QPointF(p.I16(8), p.I16(10)), QPointF(p.I16(12), p.I16(14)));
    o = 16;
  }
  const ByteSpan bytes = p.Sub(o, n);
  const size_t dx_at = o + ((n + 1) & ~size_t(1));
  const ByteSpan dx = p.Holds(dx_at, 0) ? p.Sub(dx_at, p.size() - dx_at) : ByteSpan();
  Text(gdi, at, bytes, options, rect, dx);
}

// 12 words: no bitmap, the raster operation alone.
void DibBitBlt(Gdi& gdi, ByteSpan p, size_t words) {
  const uint32_t rop = p.U32(0);
  if (words == 12) {
    gdi.Blit(QRectF(p.I16(16), p.I16(14), p.I16(12), p.I16(10)), QImage(), QRectF(), rop);
  } else {
    const QRectF dest(p.I16(14), p.I16(12), p.I16(10), p.I16(8));
    DibBlit(gdi, From(p, 16), false, dest, QRectF(p.I16(6), p.I16(4), dest.width(), dest.height()), rop, false);
  }
}

// 14 words: no bitmap, the raster operation alone.
void DibStretchBlt(Gdi& gdi, ByteSpan p, size_t words) {
  const uint32_t rop = p.U32(0);
  if (words == 14) {
    gdi.Blit(QRectF(p.I16(20), p.I16(18), p.I16(16), p.I16(14)), QImage(), QRectF(), rop);
  } else {
    DibBlit(gdi, From(p, 20), false, QRectF(p.I16(18), p.I16(16), p.I16(14), p.I16(12)),
            QRectF(p.I16(10), p.I16(8), p.I16(6), p.I16(4)), rop, false);
  }
}

void StretchDib(Gdi& gdi, ByteSpan p) {
  DibBlit(gdi, From(p, 22), p.U16(4) == 1, QRectF(p.I16(20), p.I16(18), p.I16(16), p.I16(14)),
          QRectF(p.I16(12), p.I16(10), p.I16(8), p.I16(6)), p.U32(0), true);
}

void SetDibToDev(Gdi& gdi, ByteSpan p) {
  DibBlit(gdi, From(p, 18), p.U16(0) == 1, QRectF(p.I16(16), p.I16(14), p.I16(12), p.I16(10)),
          QRectF(p.I16(8), p.I16(6) - p.U16(4), p.I16(12), p.I16(10)), 0x00CC0020, true);
}

void PlayRecord(Gdi& gdi, uint16_t fn, ByteSpan p, size_t words) {
  switch (fn) {
    case kSetBkColor: gdi.SetBkColour(Colour(p, 0)); break;
    case kSetBkMode: gdi.SetBkMode(p.U16(0)); break;
    case kSetMapMode: gdi.SetMapMode(p.U16(0)); break;
    case kSetRop2: gdi.SetRop2(p.U16(0)); break;
    case kSetPolyFillMode: gdi.SetPolyFillMode(p.U16(0)); break;
    case kSetTextCharExtra: gdi.SetTextCharExtra(p.I16(0)); break;
    case kSetTextColor: gdi.SetTextColour(Colour(p, 0)); break;
    case kSetWindowOrg: gdi.SetWindowOrg(YX(p, 0)); break;
    case kSetWindowExt: SetWindowExt(gdi, p); break;
    case kOffsetWindowOrg: gdi.OffsetWindowOrg(YX(p, 0)); break;
    case kScaleWindowExt: gdi.ScaleWindowExt(p.I16(6), p.I16(4), p.I16(2), p.I16(0)); break;
    case kLineTo: gdi.LineTo(YX(p, 0)); break;
    case kMoveTo: gdi.MoveTo(YX(p, 0)); break;
    case kExcludeClipRect: gdi.ExcludeClipRect(BRTL(p, 0)); break;
    case kIntersectClipRect: gdi.IntersectClipRect(BRTL(p, 0)); break;
    case kOffsetClipRgn: gdi.OffsetClip(YX(p, 0)); break;
    case kSelectClipRegion: gdi.SelectClipRegion(QRegion(), kRgnCopy); break;  // regions are not kept: the clip goes
    case kArc: gdi.Arc(Gdi::kArc, BRTL(p, 8), YX(p, 4), YX(p, 0)); break;
    case kPie: gdi.Arc(Gdi::kPie, BRTL(p, 8), YX(p, 4), YX(p, 0)); break;
    case kChord: gdi.Arc(Gdi::kChord, BRTL(p, 8), YX(p, 4), YX(p, 0)); break;
    case kEllipse: gdi.Ellipse(BRTL(p, 0)); break;
    case kRectangle: gdi.Rectangle(BRTL(p, 0)); break;
    case kRoundRect: gdi.RoundRect(BRTL(p, 4), QSizeF(p.I16(2), p.I16(0))); break;
    case kPatBlt: gdi.Blit(QRectF(p.I16(10), p.I16(8), p.I16(6), p.I16(4)), QImage(), QRectF(), p.U32(0)); break;
    case kSaveDC: gdi.SaveDC(); break;
    case kRestoreDC: gdi.RestoreDC(p.I16(0)); break;
    case kSetPixel: gdi.SetPixel(YX(p, 4), Colour(p, 0)); break;
    case kPolygon: gdi.Polygon(Points(p, 2, p.U16(0))); break;
    case kPolyline: gdi.Polyline(Points(p, 2, p.U16(0))); break;
    case kPolyPolygon: PolyPolygon(gdi, p); break;
    case kSelectObject: gdi.SelectObject(p.U16(0)); break;
    case kDeleteObject: gdi.DeleteObject(p.U16(0)); break;
    case kSetTextAlign: gdi.SetTextAlign(p.U16(0)); break;
    case kCreatePenIndirect: CreatePenIndirect(gdi, p); break;
    case kCreateBrushIndirect: CreateBrushIndirect(gdi, p); break;
    case kCreateFontIndirect: CreateFontIndirect(gdi, p); break;
    case kDibCreatePatternBrush: DibCreatePatternBrush(gdi, p); break;
    case kCreatePatternBrush: CreatePatternBrush(gdi); break;
    case kCreatePalette: CreateOther(gdi); break;
    case kCreateRegion: CreateOther(gdi); break;
    case kTextOut: TextOut(gdi, p); break;
    case kExtTextOut: ExtTextOut(gdi, p); break;
    case kDibBitBlt: DibBitBlt(gdi, p, words); break;
    case kDibStretchBlt: DibStretchBlt(gdi, p, words); break;
    case kStretchDib: StretchDib(gdi, p); break;
    case kSetDibToDev: SetDibToDev(gdi, p); break;
    default: break;  // escapes, palette changes and the rest draw nothing
  }
}

}  // namespace

bool IsWmf(ByteSpan file) {
  try {
    ReadLayout(file);
    return true;
  } catch (const ImageError&) {
    return false;
  }
}

namespace {

// Plays the records onto gdi; a record that runs past the end ends the picture (what came before stays).
void PlayRecords(ByteSpan file, size_t offset, Gdi& gdi) {
  while (file.Holds(offset, 6)) {
    const size_t words = file.U32(offset);
    const uint16_t fn = file.U16(offset + 4);
    if (fn == 0 || words < 3 || !file.Holds(offset, words, 2)) return;
    try {
      PlayRecord(gdi, fn, file.Sub(offset + 6, words * 2 - 6), words);
    } catch (const RecordError&) {
    }
    offset += words * 2;
  }
}

bool SetsWindowExt(ByteSpan file, size_t offset) {
  while (file.Holds(offset, 6)) {
    const size_t words = file.U32(offset);
    const uint16_t fn = file.U16(offset + 4);
    if (fn == 0 || words < 3 || !file.Holds(offset, words, 2)) return false;
    if (fn == kSetWindowExt) return true;
    offset += words * 2;
  }
  return false;
}

// The first window extent, in logical units as pixels.
QSize FirstWindowExt(ByteSpan file, size_t offset) {
  while (true) {
    const size_t words = file.U32(offset);
    if (file.U16(offset + 4) == kSetWindowExt)
      return QSize(std::abs(file.I16(offset + 8)), std::abs(file.I16(offset + 6)));
    offset += words * 2;
  }
}

// The logical rectangle that fills the canvas: the placeable header's bounding box, or for a file that
// never sets its window extent the bounds of what it draws (measured by playing it onto a recording at
// one logical unit a pixel); none when the records set the window themselves.
std::optional<QRectF> Frame(ByteSpan file, const WmfLayout& w) {
  if (w.placeable) return w.bbox;
  if (SetsWindowExt(file, w.records)) return std::nullopt;
  QPicture picture;
  {
    // A one-pixel canvas keeps the mapping at one unit a pixel and decodes its bitmaps at a pixel or two.
    Gdi gdi(picture, QSize(1, 1), QTransform(), QSizeF(96 / 25.4, 96 / 25.4), true);
    PlayRecords(file, w.records, gdi);
  }
  const QRect bounds = picture.boundingRect();
  if (bounds.isEmpty()) throw ImageError("metafile without a window extent draws nothing");
  return QRectF(bounds);
}

}  // namespace

QSize WmfCanvasSize(ByteSpan file) {
  const WmfLayout w = ReadLayout(file);
  double width = 0, height = 0;
  if (w.placeable) {
    if (w.units_per_inch <= 0) throw ImageError("placeable metafile has no units per inch");
    width = std::round((w.bbox.right() - w.bbox.left()) * 96 / w.units_per_inch);
    height = std::round((w.bbox.bottom() - w.bbox.top()) * 96 / w.units_per_inch);
  } else if (const std::optional<QRectF> frame = Frame(file, w)) {
    width = std::round(frame->width());
    height = std::round(frame->height());
  } else {
    const QSize ext = FirstWindowExt(file, w.records);
    width = ext.width();
    height = ext.height();
  }
  return PictureSize(width, height);
}

void PlayWmf(ByteSpan file, QImage& canvas) {
  const WmfLayout w = ReadLayout(file);
  Gdi gdi(canvas, canvas.size(), QTransform(), QSizeF(96 / 25.4, 96 / 25.4), true);
  if (const std::optional<QRectF> frame = Frame(file, w)) {
    gdi.SetWindowOrg(frame->topLeft());
    gdi.SetWindowExt(frame->size());
  }
  PlayRecords(file, w.records, gdi);
}

}  // namespace ravlo::metafile
