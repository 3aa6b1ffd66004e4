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

void PlayRecord(Gdi& gdi, uint16_t fn, ByteSpan p, size_t words) {
  auto create = [&](GdiObject o) { gdi.CreateObject(gdi.FreeSlot(), std::move(o)); };
  switch (fn) {
    case 0x0201: gdi.SetBkColour(Colour(p, 0)); break;
    case 0x0102: gdi.SetBkMode(p.U16(0)); break;
    case 0x0103: gdi.SetMapMode(p.U16(0)); break;
    case 0x0104: gdi.SetRop2(p.U16(0)); break;
    case 0x0106: gdi.SetPolyFillMode(p.U16(0)); break;
    case 0x0108: gdi.SetTextCharExtra(p.I16(0)); break;
    case 0x0209: gdi.SetTextColour(Colour(p, 0)); break;
    case 0x020B: gdi.SetWindowOrg(YX(p, 0)); break;
    case 0x020C: { const QPointF e = YX(p, 0); gdi.SetWindowExt(QSizeF(e.x(), e.y())); break; }
    case 0x020F: gdi.OffsetWindowOrg(YX(p, 0)); break;
    case 0x0410: gdi.ScaleWindowExt(p.I16(6), p.I16(4), p.I16(2), p.I16(0)); break;
    case 0x0213: gdi.LineTo(YX(p, 0)); break;
    case 0x0214: gdi.MoveTo(YX(p, 0)); break;
    case 0x0415: gdi.ExcludeClipRect(BRTL(p, 0)); break;
    case 0x0416: gdi.IntersectClipRect(BRTL(p, 0)); break;
    case 0x0220: gdi.OffsetClip(YX(p, 0)); break;
    case 0x012C: gdi.SelectClipRegion(QRegion(), kRgnCopy); break;  // regions are not kept: the clip goes
    case 0x0817: gdi.Arc(Gdi::kArc, BRTL(p, 8), YX(p, 4), YX(p, 0)); break;
    case 0x081A: gdi.Arc(Gdi::kPie, BRTL(p, 8), YX(p, 4), YX(p, 0)); break;
    case 0x0830: gdi.Arc(Gdi::kChord, BRTL(p, 8), YX(p, 4), YX(p, 0)); break;
    case 0x0418: gdi.Ellipse(BRTL(p, 0)); break;
    case 0x041B: gdi.Rectangle(BRTL(p, 0)); break;
    case 0x061C: gdi.RoundRect(BRTL(p, 4), QSizeF(p.I16(2), p.I16(0))); break;
    case 0x061D: gdi.Blit(QRectF(p.I16(10), p.I16(8), p.I16(6), p.I16(4)), QImage(), QRectF(), p.U32(0)); break;
    case 0x001E: gdi.SaveDC(); break;
    case 0x0127: gdi.RestoreDC(p.I16(0)); break;
    case 0x041F: gdi.SetPixel(YX(p, 4), Colour(p, 0)); break;
    case 0x0324: gdi.Polygon(Points(p, 2, p.U16(0))); break;
    case 0x0325: gdi.Polyline(Points(p, 2, p.U16(0))); break;
    case 0x0538: {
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
      break;
    }
    case 0x012D: gdi.SelectObject(p.U16(0)); break;
    case 0x01F0: gdi.DeleteObject(p.U16(0)); break;
    case 0x012E: gdi.SetTextAlign(p.U16(0)); break;
    case 0x02FA: {
      GdiObject o;
      o.kind = GdiObject::kPen;
      o.pen.style = p.U16(0);
      o.pen.width = p.I16(2);
      o.pen.colour = Colour(p, 6);
      create(o);
      break;
    }
    case 0x02FC: {
      GdiObject o;
      o.kind = GdiObject::kBrush;
      o.brush.style = p.U16(0);
      o.brush.colour = Colour(p, 2);
      o.brush.hatch = p.U16(6);
      create(o);
      break;
    }
    case 0x02FB: {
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
      create(o);
      break;
    }
    case 0x0142: {
      GdiObject o;
      o.kind = GdiObject::kBrush;
      o.brush.style = 5;
      o.brush.pattern = DecodePackedDib(p.Sub(4, p.size() - std::min<size_t>(4, p.size())), p.U16(2) == 1, gdi.CanvasSize());
      create(o);
      break;
    }
    case 0x01F9: {  // a pattern brush of a device-dependent bitmap: kept as a grey brush
      GdiObject o;
      o.kind = GdiObject::kBrush;
      o.brush.colour = qRgb(128, 128, 128);
      create(o);
      break;
    }
    case 0x00F7:    // palettes are read and ignored, but take their slot
    case 0x06FF: {  // so do regions
      GdiObject o;
      o.kind = GdiObject::kOther;
      create(o);
      break;
    }
    case 0x0521: {
      const size_t n = p.U16(0);
      const size_t padded = (n + 1) & ~size_t(1);
      Text(gdi, YX(p, 2 + padded), p.Sub(2, n), 0, std::nullopt, ByteSpan());
      break;
    }
    case 0x0A32: {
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
      break;
    }
    case 0x0940: {  // DIBBITBLT
      const bool no_bitmap = words == 12;
      const uint32_t rop = p.U32(0);
      if (no_bitmap) {
        gdi.Blit(QRectF(p.I16(16), p.I16(14), p.I16(12), p.I16(10)), QImage(), QRectF(), rop);
      } else {
        const QRectF dest(p.I16(14), p.I16(12), p.I16(10), p.I16(8));
        DibBlit(gdi, p.Sub(16, p.size() - std::min<size_t>(16, p.size())), false, dest,
                QRectF(p.I16(6), p.I16(4), dest.width(), dest.height()), rop, false);
      }
      break;
    }
    case 0x0B41: {  // DIBSTRETCHBLT
      const bool no_bitmap = words == 14;
      const uint32_t rop = p.U32(0);
      if (no_bitmap) {
        gdi.Blit(QRectF(p.I16(20), p.I16(18), p.I16(16), p.I16(14)), QImage(), QRectF(), rop);
      } else {
        DibBlit(gdi, p.Sub(20, p.size() - std::min<size_t>(20, p.size())), false,
                QRectF(p.I16(18), p.I16(16), p.I16(14), p.I16(12)), QRectF(p.I16(10), p.I16(8), p.I16(6), p.I16(4)),
                rop, false);
      }
      break;
    }
    case 0x0F43:  // STRETCHDIB
      DibBlit(gdi, p.Sub(22, p.size() - std::min<size_t>(22, p.size())), p.U16(4) == 1,
              QRectF(p.I16(20), p.I16(18), p.I16(16), p.I16(14)), QRectF(p.I16(12), p.I16(10), p.I16(8), p.I16(6)),
              p.U32(0), true);
      break;
    case 0x0D33:  // SETDIBTODEV
      DibBlit(gdi, p.Sub(18, p.size() - std::min<size_t>(18, p.size())), p.U16(0) == 1,
              QRectF(p.I16(16), p.I16(14), p.I16(12), p.I16(10)),
              QRectF(p.I16(8), p.I16(6) - p.U16(4), p.I16(12), p.I16(10)), 0x00CC0020, true);
      break;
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
    if (fn == 0x020C) return true;
    offset += words * 2;
  }
  return false;
}

// The first window extent, in logical units as pixels.
QSize FirstWindowExt(ByteSpan file, size_t offset) {
  while (true) {
    const size_t words = file.U32(offset);
    if (file.U16(offset + 4) == 0x020C) return QSize(std::abs(file.I16(offset + 8)), std::abs(file.I16(offset + 6)));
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
