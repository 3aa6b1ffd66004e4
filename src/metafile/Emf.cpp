// Enhanced metafiles: a header record, then records of (type, size) each, up to the end-of-file record.
// Every record's size is checked against the file before it is read, and every field against the record.
#include <cmath>

#include "metafile/Dib.h"
#include "metafile/Gdi.h"
#include "metafile/Players.h"
#include "metafile/Text.h"
#include "platform/Limits.h"

namespace ravlo::metafile {
namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// kHeader is tested by IsEmf and kEof ends the loop in PlayEmf; the others are dispatched by
// PlayRecord. A new record type needs both a value here and a case there.
enum : uint32_t {
  kHeader = 1, kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5, kPolylineTo = 6,
  kPolyPolyline = 7, kPolyPolygon = 8, kSetWindowExtEx = 9, kSetWindowOrgEx = 10, kSetViewportExtEx = 11,
  kSetViewportOrgEx = 12, kEof = 14, kSetPixelV = 15, kSetMapMode = 17, kSetBkMode = 18,
  kSetPolyFillMode = 19, kSetRop2 = 20, kSetTextAlign = 22, kSetTextColor = 24, kSetBkColor = 25,
  kOffsetClipRgn = 26, kMoveToEx = 27, kExcludeClipRect = 29, kIntersectClipRect = 30,
  kScaleViewportExtEx = 31, kScaleWindowExtEx = 32, kSaveDC = 33, kRestoreDC = 34, kSetWorldTransform = 35,
  kModifyWorldTransform = 36, kSelectObject = 37, kCreatePen = 38, kCreateBrushIndirect = 39,
  kDeleteObject = 40, kAngleArc = 41, kEllipse = 42, kRectangle = 43, kRoundRect = 44, kArc = 45,
  kChord = 46, kPie = 47, kLineTo = 54, kArcTo = 55, kSetArcDirection = 57, kBeginPath = 59, kEndPath = 60,
  kCloseFigure = 61, kFillPath = 62, kStrokeAndFillPath = 63, kStrokePath = 64, kSelectClipPath = 67,
  kAbortPath = 68, kFillRgn = 71, kPaintRgn = 74, kExtSelectClipRgn = 75, kBitBlt = 76, kStretchBlt = 77,
  kMaskBlt = 78, kSetDIBitsToDevice = 80, kStretchDIBits = 81, kExtCreateFontIndirectW = 82,
  kExtTextOutA = 83, kExtTextOutW = 84, kPolyBezier16 = 85, kPolygon16 = 86, kPolyline16 = 87,
  kPolyBezierTo16 = 88, kPolylineTo16 = 89, kPolyPolyline16 = 90, kPolyPolygon16 = 91,
  kCreateMonoBrush = 93, kCreateDibPatternBrushPt = 94, kExtCreatePen = 95, kPolyTextOutA = 96,
  kPolyTextOutW = 97, kAlphaBlend = 114, kSmallTextOut = 108,
};

// Red comes first here, unlike in a bitmap's colour table; the fourth byte is not read.
QRgb Colour(ByteSpan r, size_t o) { return qRgb(r.U8(o), r.U8(o + 1), r.U8(o + 2)); }
QPointF Point32(ByteSpan r, size_t o) { return QPointF(r.I32(o), r.I32(o + 4)); }
QSizeF Size32(ByteSpan r, size_t o) { return QSizeF(r.I32(o), r.I32(o + 4)); }
// A rectangle stored as left, top, right, bottom (right and bottom inclusive for the box records).
QRectF Rect32(ByteSpan r, size_t o) {
  // Built from two corners, so a right edge left of the left one gives a negative width rather
  // than an error.
  return QRectF(QPointF(r.I32(o), r.I32(o + 4)), QPointF(r.I32(o + 8), r.I32(o + 12)));
}

std::vector<QPointF> Points(ByteSpan r, size_t o, size_t count, bool small) {
  const size_t unit = small ? 4 : 8;
  // Checked before the reserve, so a count the record cannot hold throws instead of asking for
  // that much memory.
  r.Need(o, count, unit);
  std::vector<QPointF> pts;
  pts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = o + i * unit;
    // The vertical coordinate follows after 2 bytes in the 16-bit form and after 4 in the 32-bit
    // one.
    pts.emplace_back(small ? r.I16(at) : r.I32(at), small ? r.I16(at + 2) : r.I32(at + 4));
  }
  return pts;
}

// The record holds the number of figures at 24, the total of points at 28, one count for each
// figure from 32 on, and then all the points in one run. With two figures the points start at 40,
// and if the first has 3 small points, the second starts at 52.
std::vector<std::vector<QPointF>> PolyPoints(ByteSpan r, bool small) {
  const size_t polys = r.U32(24), total = r.U32(28);
  r.Need(32, polys, 4);
  const size_t at = 32 + polys * 4;
  r.Need(at, total, small ? 4 : 8);
  std::vector<std::vector<QPointF>> out;
  size_t used = 0;
  for (size_t i = 0; i < polys; ++i) {
    const size_t n = r.U32(32 + 4 * i);
    // used never exceeds total, so the subtraction cannot wrap, whereas used + n would have to be
    // guarded.
    if (n > total - used) throw ImageError("EMF poly-poly record counts more points than it holds");
    out.push_back(Points(r, at + used * (small ? 4 : 8), n, small));
    used += n;
  }
  return out;
}

// Six floats: the four matrix cells row by row, then the shift. QTransform takes them in the same
// order.
QTransform XForm(ByteSpan r, size_t o) {
  return QTransform(r.F32(o), r.F32(o + 4), r.F32(o + 8), r.F32(o + 12), r.F32(o + 16), r.F32(o + 20));
}

// The DIB a record carries at (offBmi, cbBmi, offBits, cbBits); a null image when it carries none.
// A DIB larger than `most` is decoded reduced (see DecodeDib); `full` receives its own size.
QImage RecordDib(ByteSpan r, size_t fields, uint32_t usage, QSize most, QSize* full = nullptr) {
  // Both offsets count from the start of the record, its type and size included, so r must be the
  // whole record. A usage of 1 means the colour table holds palette indices.
  const uint32_t off_bmi = r.U32(fields), cb_bmi = r.U32(fields + 4);
  const uint32_t off_bits = r.U32(fields + 8), cb_bits = r.U32(fields + 12);
  if (cb_bmi == 0) return QImage();
  return DecodeDib(r.Sub(off_bmi, cb_bmi), r.Sub(off_bits, cb_bits), usage == 1, most, full);
}

// Region data: a 32-byte header (size, type, count, bytes, bounds), then count rectangles.
QRegion RegionRects(ByteSpan r, size_t o, size_t bytes) {
  if (bytes == 0) return QRegion();
  const ByteSpan d = r.Sub(o, bytes);
  const size_t count = d.U32(8);
  // The rectangles are 16 bytes each, and the declared count is checked against the data before
  // the loop starts.
  d.Need(32, count, 16);
  QRegion region;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 32 + 16 * i;
    const int64_t l = d.I32(at), t = d.I32(at + 4), rr = d.I32(at + 8), b = d.I32(at + 12);
    if (rr <= l || b <= t) continue;
    // Coordinates are held within 2^24 either way so that they fit in an int with room to spare.
    // QRect's second corner is inclusive, hence the - 1: left 0 and right 10 give columns 0 to 9.
    auto c = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 24), 1 << 24)); };
    region += QRect(QPoint(c(l), c(t)), QPoint(c(rr) - 1, c(b) - 1));
  }
  return region;
}

// Takes the fields at fixed distances from o; the four bytes at o + 12 are passed over. The face
// name fills 64 bytes, 32 UTF-16 units, and ends at its first zero, or uses the whole field when
// there is none.
LogFont ReadLogFont(ByteSpan r, size_t o) {
  LogFont f;
  f.height = r.I32(o);
  f.width = r.I32(o + 4);
  f.escapement = r.I32(o + 8);
  f.weight = r.I32(o + 16);
  f.italic = r.U8(o + 20) != 0;
  f.underline = r.U8(o + 21) != 0;
  f.strike_out = r.U8(o + 22) != 0;
  f.charset = r.U8(o + 23);
  QString face = DecodeUtf16(r.Sub(o + 28, 64));
  const qsizetype nul = face.indexOf(QChar(0));
  f.face = nul >= 0 ? face.left(nul) : face;
  return f;
}

// One EMRTEXT (reference point, count, string offset, options, rectangle, spacing offset) of a text record.
void PlayText(Gdi& gdi, ByteSpan r, size_t o, bool wide) {
  // o places only the fixed fields. The string and spacing offsets count from the start of the
  // record, which is why PolyTextOut hands over the whole record for each of its strings.
  TextRun run;
  run.reference = Point32(r, o);
  const size_t chars = r.U32(o + 8);
  const uint32_t off_string = r.U32(o + 12);
  run.options = r.U32(o + 16);
  const QRectF rect = Rect32(r, o + 20);
  const uint32_t off_dx = r.U32(o + 36);
  if (run.options & 0x10) return;  // ETO_GLYPH_INDEX: glyph numbers of a font we do not have
  // An all-zero rectangle means that none was given, and run.rect then stays unset.
  if (!rect.isNull()) run.rect = rect;
  // Single-byte text is decoded by the charset of the font selected at this moment, so the font
  // records before it must already have been played.
  run.text = wide ? DecodeUtf16(r.Sub(off_string, chars * 2)) : DecodeAnsi(r.Sub(off_string, chars), gdi.Font().charset);
  if (off_dx != 0 && chars > 0) {
    const size_t step = (run.options & 0x2000) ? 8 : 4;  // ETO_PDY: x and y per character
    // Spacing is optional: when it lies outside the record the text is still drawn, without
    // advances. That is why this asks Holds and does not call Need, which would drop the record.
    if (r.Holds(off_dx, chars, step)) {
      // Only the horizontal advance is taken; with pairs, the step of 8 passes over the vertical
      // one.
      for (size_t i = 0; i < chars; ++i) run.advances.push_back(r.I32(off_dx + i * step));
    }
  }
  // The advances are of use only when there is one for each UTF-16 unit of the decoded text.
  if (wide && run.advances.size() != static_cast<size_t>(run.text.size())) run.advances.clear();
  gdi.TextOut(run);
}

// Serves the plain, stretched and masked copies, which keep these fields at the same places. The
// destination is read first because the pixels it covers limit how large the bitmap is decoded. A
// record without a bitmap still reaches the Gdi with a null image and its raster operation; full
// is then empty, so ScaledSource returns src unchanged.
void Blit(Gdi& gdi, ByteSpan r, bool stretch) {
  const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
  const uint32_t rop = r.U32(40);
  QSize full;
  const QImage img = RecordDib(r, 84, r.U32(80), gdi.PixelsFor(dest), &full);
  QRectF src(r.I32(44), r.I32(48), dest.width(), dest.height());
  // Only the stretched form has a source size of its own; otherwise the source is as large as the
  // destination.
  if (stretch) src.setSize(QSizeF(r.I32(100), r.I32(104)));
  gdi.Blit(dest, img, ScaledSource(src, full, img.size()), rop);
}

// The source rectangle of a bottom-up DIB is counted from its last row; the result is in the pixels of
// img, the DIB decoded (possibly reduced) from its full size.
QRectF DibSource(const QImage& img, QSize full, ByteSpan r, size_t info_at, double x, double y, double w, double h) {
  const uint32_t off_bmi = r.U32(info_at);
  // Read again from the header, as the decoded image is upright either way and no longer shows how
  // it was stored. The 12-byte header has no signed height and is bottom-up in every case.
  const bool bottom_up = r.I32(off_bmi + 8) > 0 || r.U32(off_bmi) == 12;
  // In a bitmap 100 rows high, 20 rows counted from row 0 at the bottom start at row 80 from the
  // top. The flip uses the full height and so has to come before the scaling.
  if (bottom_up) y = full.height() - y - h;
  return ScaledSource(QRectF(x, y, w, h), full, img.size());
}

void CreatePen(Gdi& gdi, ByteSpan r) {
  GdiObject o;
  o.kind = GdiObject::kPen;
  o.pen.style = r.U32(12);
  // The width is stored as a point; its second half, at 20, is not used.
  o.pen.width = r.I32(16);
  o.pen.colour = Colour(r, 24);
  gdi.CreateObject(r.U32(8), o);
}

void ExtCreatePen(Gdi& gdi, ByteSpan r) {
  GdiObject o;
  o.kind = GdiObject::kPen;
  o.pen.style = r.U32(28);
  o.pen.width = r.U32(32);
  o.pen.colour = Colour(r, 40);
  // Only the low four bits name the line style, where 5 is the null pen; the bits above them, such
  // as caps and joins, are kept. 0x10000 becomes 0x10005.
  if (r.U32(36) == 1) o.pen.style = (o.pen.style & ~0xFu) | 5;  // a hollow brush draws nothing
  const size_t entries = r.U32(48);
  // Style 7 is the one that brings its own dash lengths. At most 16 are taken, and a list that
  // does not fit in the record leaves the dashes empty instead of dropping the pen.
  if ((o.pen.style & 0xF) == 7 && r.Holds(52, entries, 4)) {
    for (size_t i = 0; i < entries && i < 16; ++i) o.pen.dashes.push_back(r.U32(52 + 4 * i));
  }
  gdi.CreateObject(r.U32(8), o);
}

void CreateBrushIndirect(Gdi& gdi, ByteSpan r) {
  GdiObject o;
  o.kind = GdiObject::kBrush;
  o.brush.style = r.U32(12);
  o.brush.colour = Colour(r, 16);
  o.brush.hatch = r.U32(20);
  gdi.CreateObject(r.U32(8), o);
}

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT: a brush of the DIB the record carries.
void CreatePatternBrush(Gdi& gdi, ByteSpan r) {
  GdiObject o;
  o.kind = GdiObject::kBrush;
  // Style 5 is a brush that paints with a bitmap.
  o.brush.style = 5;
  // A brush has no destination rectangle yet, so the canvas size is the limit for decoding its
  // bitmap.
  o.brush.pattern = RecordDib(r, 16, r.U32(12), gdi.CanvasSize());
  gdi.CreateObject(r.U32(8), o);
}

void ExtCreateFontIndirect(Gdi& gdi, ByteSpan r) {
  GdiObject o;
  o.kind = GdiObject::kFont;
  o.font = ReadLogFont(r, 12);
  gdi.CreateObject(r.U32(8), o);
}

void StretchDIBits(Gdi& gdi, ByteSpan r) {
  // The destination's corner and its size are stored apart, with the source and bitmap fields
  // between them.
  const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
  QSize full;
  const QImage img = RecordDib(r, 48, r.U32(64), gdi.PixelsFor(dest), &full);
  // Some raster operations need no source, so the operation is passed on even without a bitmap.
  // DibSource must not be called then, as there is no header to read.
  if (img.isNull()) {
    gdi.Blit(dest, img, QRectF(), r.U32(68));
    return;
  }
  const QRectF src = DibSource(img, full, r, 48, r.I32(32), r.I32(36), r.I32(40), r.I32(44));
  gdi.Blit(dest, img, src, r.U32(68));
}

void SetDIBitsToDevice(Gdi& gdi, ByteSpan r) {
  // One size serves both the source and the destination, since this record copies without
  // stretching.
  const double w = r.I32(40), h = r.I32(44);
  const QRectF dest(r.I32(24), r.I32(28), w, h);
  QSize full;
  const QImage img = RecordDib(r, 48, r.U32(64), gdi.PixelsFor(dest), &full);
  // Unlike StretchDIBits, this record is always a plain source copy (0x00CC0020), so without a
  // bitmap there is nothing to do.
  if (img.isNull()) return;
  // Only the scans the record carries are in the DIB; the source rectangle counts from its first scan.
  const QRectF src = DibSource(img, full, r, 48, r.I32(32), r.I32(36) - static_cast<double>(r.U32(68)), w, h);
  gdi.Blit(dest, img, src, 0x00CC0020);
}

void AlphaBlend(Gdi& gdi, ByteSpan r) {
  const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
  QSize full;
  const QImage img = RecordDib(r, 84, r.U32(80), gdi.PixelsFor(dest), &full);
  const QRectF src =
      img.isNull() ? QRectF() : DibSource(img, full, r, 84, r.I32(44), r.I32(48), r.I32(100), r.I32(104));
  // The blend function is four bytes at 40: the third is the constant alpha for the whole picture,
  // and a 1 in the fourth says that the pixels' own alpha counts too. DecodeDib keeps that alpha
  // byte for 32-bit bitmaps.
  gdi.AlphaBlend(dest, img, src, r.U8(42), r.U8(43) == 1);
}

void PolyTextOut(Gdi& gdi, ByteSpan r, bool wide) {
  const size_t n = r.U32(36);
  // Each string has a 40-byte entry, and the whole table is checked before the first string is
  // drawn.
  r.Need(40, n, 40);
  for (size_t i = 0; i < n; ++i) PlayText(gdi, r, 40 + 40 * i, wide);
}

// The compact text record has no string offset: the characters follow the fixed fields directly,
// at 36, or at 52 when a rectangle comes in between.
void SmallTextOut(Gdi& gdi, ByteSpan r) {
  TextRun run;
  run.reference = QPointF(r.I32(8), r.I32(12));
  const size_t chars = r.U32(16);
  run.options = r.U32(20);
  size_t at = 36;
  if (!(run.options & 0x100)) {  // ETO_NO_RECT
    run.rect = Rect32(r, 36);
    at += 16;
  }
  if (run.options & 0x10) return;
  // Option 0x200 means one byte for each character instead of two.
  run.text = (run.options & 0x200) ? DecodeAnsi(r.Sub(at, chars), gdi.Font().charset)
                                   : DecodeUtf16(r.Sub(at, chars * 2));
  gdi.TextOut(run);
}

// Maps each record to its Gdi call. Offsets include the 8 bytes of type and size, so the first
// field is at 8; the drawing records with bounds keep those at 8 to 23 and start their own fields
// at 24. Arguments are read before the call is made, so where a case is a single Gdi call, a
// record that is too short throws before that call changes anything.
void PlayRecord(Gdi& gdi, uint32_t type, ByteSpan r) {
  switch (type) {
    case kPolyBezier: gdi.PolyBezier(Points(r, 28, r.U32(24), false)); break;
    case kPolygon: gdi.Polygon(Points(r, 28, r.U32(24), false)); break;
    case kPolyline: gdi.Polyline(Points(r, 28, r.U32(24), false)); break;
    case kPolyBezierTo: gdi.PolyBezierTo(Points(r, 28, r.U32(24), false)); break;
    case kPolylineTo: gdi.PolylineTo(Points(r, 28, r.U32(24), false)); break;
    // The 16-bit forms differ from those above only in the size of a point.
    case kPolyBezier16: gdi.PolyBezier(Points(r, 28, r.U32(24), true)); break;
    case kPolygon16: gdi.Polygon(Points(r, 28, r.U32(24), true)); break;
    case kPolyline16: gdi.Polyline(Points(r, 28, r.U32(24), true)); break;
    case kPolyBezierTo16: gdi.PolyBezierTo(Points(r, 28, r.U32(24), true)); break;
    case kPolylineTo16: gdi.PolylineTo(Points(r, 28, r.U32(24), true)); break;
    case kPolyPolyline: gdi.PolyPolyline(PolyPoints(r, false)); break;
    case kPolyPolygon: gdi.PolyPolygon(PolyPoints(r, false)); break;
    case kPolyPolyline16: gdi.PolyPolyline(PolyPoints(r, true)); break;
    case kPolyPolygon16: gdi.PolyPolygon(PolyPoints(r, true)); break;
    case kSetWindowExtEx: gdi.SetWindowExt(Size32(r, 8)); break;
    case kSetWindowOrgEx: gdi.SetWindowOrg(Point32(r, 8)); break;
    case kSetViewportExtEx: gdi.SetViewportExt(Size32(r, 8)); break;
    case kSetViewportOrgEx: gdi.SetViewportOrg(Point32(r, 8)); break;
    case kScaleViewportExtEx: gdi.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); break;
    case kScaleWindowExtEx: gdi.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); break;
    case kSetPixelV: gdi.SetPixel(Point32(r, 8), Colour(r, 16)); break;
    case kSetMapMode: gdi.SetMapMode(r.I32(8)); break;
    case kSetBkMode: gdi.SetBkMode(r.I32(8)); break;
    case kSetPolyFillMode: gdi.SetPolyFillMode(r.I32(8)); break;
    case kSetRop2: gdi.SetRop2(r.I32(8)); break;
    case kSetTextAlign: gdi.SetTextAlign(r.U32(8)); break;
    case kSetTextColor: gdi.SetTextColour(Colour(r, 8)); break;
    case kSetBkColor: gdi.SetBkColour(Colour(r, 8)); break;
    case kSetArcDirection: gdi.SetArcDirection(r.I32(8)); break;
    case kOffsetClipRgn: gdi.OffsetClip(Point32(r, 8)); break;
    case kMoveToEx: gdi.MoveTo(Point32(r, 8)); break;
    case kLineTo: gdi.LineTo(Point32(r, 8)); break;
    case kExcludeClipRect: gdi.ExcludeClipRect(Rect32(r, 8)); break;
    case kIntersectClipRect: gdi.IntersectClipRect(Rect32(r, 8)); break;
    case kSaveDC: gdi.SaveDC(); break;
    case kRestoreDC: gdi.RestoreDC(r.I32(8)); break;
    case kSetWorldTransform: gdi.SetWorldTransform(XForm(r, 8)); break;
    // The mode follows the 24 bytes of the transform.
    case kModifyWorldTransform: gdi.ModifyWorldTransform(XForm(r, 8), r.U32(32)); break;
    case kSelectObject: gdi.SelectObject(r.U32(8)); break;
    case kDeleteObject: gdi.DeleteObject(r.U32(8)); break;
    case kCreatePen: CreatePen(gdi, r); break;
    case kExtCreatePen: ExtCreatePen(gdi, r); break;
    case kCreateBrushIndirect: CreateBrushIndirect(gdi, r); break;
    case kCreateMonoBrush: CreatePatternBrush(gdi, r); break;
    case kCreateDibPatternBrushPt: CreatePatternBrush(gdi, r); break;
    case kExtCreateFontIndirectW: ExtCreateFontIndirect(gdi, r); break;
    case kAngleArc: gdi.AngleArc(Point32(r, 8), r.U32(16), r.F32(20), r.F32(24)); break;
    case kEllipse: gdi.Ellipse(Rect32(r, 8)); break;
    case kRectangle: gdi.Rectangle(Rect32(r, 8)); break;
    case kRoundRect: gdi.RoundRect(Rect32(r, 8), Size32(r, 24)); break;
    // The four arc kinds share one layout: the box, then the start point, then the end point.
    case kArc: gdi.Arc(Gdi::kArc, Rect32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kArcTo: gdi.Arc(Gdi::kArcTo, Rect32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kChord: gdi.Arc(Gdi::kChord, Rect32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kPie: gdi.Arc(Gdi::kPie, Rect32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kBeginPath: gdi.BeginPath(); break;
    case kEndPath: gdi.EndPath(); break;
    case kAbortPath: gdi.AbortPath(); break;
    case kCloseFigure: gdi.CloseFigure(); break;
    case kFillPath: gdi.FillPath(); break;
    case kStrokePath: gdi.StrokePath(); break;
    case kStrokeAndFillPath: gdi.StrokeAndFillPath(); break;
    case kSelectClipPath: gdi.SelectClipPath(r.I32(8)); break;
    // The size of the region data is at 8 and the combining mode at 12; a size of zero gives an
    // empty region.
    case kExtSelectClipRgn: gdi.SelectClipRegion(RegionRects(r, 16, r.U32(8)), r.I32(12)); break;
    // The brush index sits between the data size and the data, so the data starts at 32; in the
    // next record, which names no brush, it starts at 28.
    case kFillRgn: gdi.FillRegionWith(RegionRects(r, 32, r.U32(24)), r.U32(28)); break;
    case kPaintRgn: gdi.FillRegion(RegionRects(r, 28, r.U32(24)), nullptr); break;
    case kBitBlt: Blit(gdi, r, false); break;
    case kStretchBlt: Blit(gdi, r, true); break;
    case kMaskBlt: Blit(gdi, r, false); break;  // drawn as its foreground operation over the whole source
    case kStretchDIBits: StretchDIBits(gdi, r); break;
    case kSetDIBitsToDevice: SetDIBitsToDevice(gdi, r); break;
    case kAlphaBlend: AlphaBlend(gdi, r); break;
    // The text fields start at 36, after the bounds and three more fields that are not read.
    case kExtTextOutA: PlayText(gdi, r, 36, false); break;
    case kExtTextOutW: PlayText(gdi, r, 36, true); break;
    case kPolyTextOutA: PolyTextOut(gdi, r, false); break;
    case kPolyTextOutW: PolyTextOut(gdi, r, true); break;
    case kSmallTextOut: SmallTextOut(gdi, r); break;
    default: break;  // comments (EMF+ among them), palettes, colour management and the rest draw nothing
  }
}

// The picture's frame and the size of the device it was recorded on, in pixels and in millimetres.
// The last two together give the device's resolution.
struct EmfHeader {
  QRectF frame;  // 0.01 mm
  QSizeF device_pixels, device_mm;
};

EmfHeader ReadHeader(ByteSpan file) {
  if (!IsEmf(file)) throw ImageError("not an enhanced metafile");
  const size_t header_size = file.U32(4);
  // 88 bytes is the least that holds the fields below; a smaller declared size is raised to it,
  // and a file shorter than that throws.
  const ByteSpan h = file.Sub(0, std::max<size_t>(header_size, 88));
  EmfHeader e;
  e.frame = QRectF(QPointF(h.I32(24), h.I32(28)), QPointF(h.I32(32), h.I32(36)));
  e.device_pixels = QSizeF(h.I32(72), h.I32(76));
  e.device_mm = QSizeF(h.I32(80), h.I32(84));
  if (header_size >= 108) {
    // Micrometres, more exact; some writers put their description text there, so only a size that
    // agrees with the millimetres is taken.
    const QSizeF um(h.I32(100) / 1000.0, h.I32(104) / 1000.0);
    if (std::abs(um.width() - e.device_mm.width()) <= 1 && std::abs(um.height() - e.device_mm.height()) <= 1 &&
        um.width() > 0 && um.height() > 0)
      e.device_mm = um;
  }
  // Written as a negation so that zero and negative sizes both end here. PlayEmf divides by the
  // millimetres and needs them above zero.
  if (!(e.device_pixels.width() > 0 && e.device_pixels.height() > 0 && e.device_mm.width() > 0 &&
        e.device_mm.height() > 0)) {
    e.device_pixels = QSizeF(96, 96);  // a reference device of 96 dots per inch
    e.device_mm = QSizeF(25.4, 25.4);
  }
  return e;
}

}  // namespace

// The first 44 bytes reach just past the signature, so both reads stay inside the file. Anything
// shorter is simply not a metafile of this kind and does not throw.
bool IsEmf(ByteSpan file) { return file.Holds(0, 44) && file.U32(0) == kHeader && file.U32(40) == kEmfSignature; }

// The frame is in hundredths of a millimetre, 2540 to the inch, and the canvas has 96 pixels to
// the inch: a frame 21000 wide gives 793.7, rounded to 794. The recording device's resolution
// plays no part here.
QSize EmfCanvasSize(ByteSpan file) {
  const EmfHeader e = ReadHeader(file);
  const double w = std::round((e.frame.right() - e.frame.left()) * 96 / 2540);
  const double h = std::round((e.frame.bottom() - e.frame.top()) * 96 / 2540);
  return PictureSize(w, h);
}

// Draws onto a canvas the caller has already made. Records are played in file order on one Gdi,
// because each depends on the state, objects and current point left by those before it. The
// picture ends at the end-of-file record, at a broken size or when fewer than 8 bytes remain.
void PlayEmf(ByteSpan file, QImage& canvas) {
  const EmfHeader e = ReadHeader(file);
  // Pixels per millimetre of the recording device: 1280 pixels over 320 mm make 4, so a frame 2540
  // wide, or 25.4 mm, is 101.6 device pixels.
  const QSizeF ppm(e.device_pixels.width() / e.device_mm.width(), e.device_pixels.height() / e.device_mm.height());
  // The frame in the reference device's pixels fills the canvas.
  const QRectF frame(e.frame.left() / 100 * ppm.width(), e.frame.top() / 100 * ppm.height(),
                     e.frame.width() / 100 * ppm.width(), e.frame.height() / 100 * ppm.height());
  // Qt applies the left factor first: the frame's corner moves to the origin, and only then is the
  // frame scaled to the canvas. The other way round, the shift itself would be scaled wrongly.
  const QTransform to_canvas = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                               QTransform::fromScale(canvas.width() / frame.width(), canvas.height() / frame.height());
  Gdi gdi(canvas, canvas.size(), to_canvas, ppm, false);
  // Starts after the header record, whose declared size may be larger than the part read above.
  size_t offset = file.U32(4);
  while (file.Holds(offset, 8)) {
    const uint32_t type = file.U32(offset), size = file.U32(offset + 4);
    // A record that runs past the end ends the picture: what came before it stays drawn.
    if (size < 8 || !file.Holds(offset, size) || type == kEof) return;
    // Drops only the record whose fields do not fit. Other errors, such as a bitmap over the size
    // limit, leave this function, and what was drawn before stays on the canvas.
    try {
      PlayRecord(gdi, type, file.Sub(offset, size));
    } catch (const RecordError&) {
    }
    // Moves on by the declared size whether or not the record was played; the size is at least 8
    // here, so the loop cannot stand still.
    offset += size;
  }
}

}  // namespace ravlo::metafile
