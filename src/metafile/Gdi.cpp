/*
 * Plays GDI-style drawing calls onto a Qt paint device through one QPainter, with the current
 * drawing state in s_ and the created objects in a table beside it. Shapes are built as paths in
 * logical coordinates and go through Emit, which adds them to the open path or paints them with
 * the pen, brush and raster operation of s_. Text, pixels and pictures go straight to the painter.
 * Mapping setters just store numbers, turned into a matrix at drawing time. The clip is kept in
 * canvas pixels and must be handed over by ApplyClip after a change. Drawing methods leave the
 * painter in source-over mode, because others rely on it.
 */
#include "metafile/Gdi.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace ravlo::metafile {
namespace {

// An object index with this bit set names a stock object by its low bits; without it, the index is
// a slot of objects_.
constexpr uint32_t kStockFlag = 0x80000000u;
constexpr size_t kMaxSavedLevels = 4096;
constexpr double kMaxFontPixels = 2048;  // taller text would only cost time: the logo is small
constexpr double kCoordLimit = 1e7;       // points beyond this are pulled in before the rasterizer sees them

bool Finite(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
         std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// The stock objects of the device context, by their index.
bool StockObject(uint32_t index, GdiObject& o) {
  auto brush = [&](int grey) {
    o.kind = GdiObject::kBrush;
    o.brush = LogBrush{0, qRgb(grey, grey, grey), 0, {}};
  };
  auto pen = [&](uint32_t style, int grey) {
    o.kind = GdiObject::kPen;
    o.pen = LogPen{style, 0, qRgb(grey, grey, grey), {}};
  };
  switch (index) {
    case 0: brush(255); return true;
    case 1: brush(192); return true;
    case 2: brush(128); return true;
    case 3: brush(64); return true;
    case 4: brush(0); return true;
    case 5: o.kind = GdiObject::kBrush; o.brush = LogBrush{1, qRgb(0, 0, 0), 0, {}}; return true;
    case 6: pen(0, 255); return true;
    case 7: pen(0, 0); return true;
    // Pen style 5 makes SetupPen return false, so outlines are skipped.
    case 8: pen(5, 0); return true;
    // Brush style 1 makes SetupBrush return false, so fills are skipped.
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
      o.kind = GdiObject::kFont;
      o.font = LogFont{};
      // The sign matters to TextOut: 16 is a cell height including internal leading, -11 is a
      // character height used as it is.
      o.font.height = index == 17 ? -11 : 16;
      o.font.face = (index == 10 || index == 11 || index == 16) ? QStringLiteral("Courier New") : QStringLiteral("Arial");
      return true;
    case 18: brush(255); return true;
    case 19: pen(0, 0); return true;
    // Indices such as 9 and 15 leave o untouched, and the callers then do nothing.
    default: return false;
  }
}

// Maps the binary raster operation codes to Qt's. Code 7 is XOR, so painting the same figure twice
// brings back what was there. Code 11 is caught earlier by SetupRop2; 13 and unknown codes paint
// plainly with source-over.
QPainter::CompositionMode Rop2Mode(int rop2) {
  switch (rop2) {
    case 1: return QPainter::RasterOp_ClearDestination;
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination;
    case 3: return QPainter::RasterOp_NotSourceAndDestination;
    case 4: return QPainter::RasterOp_NotSource;
    case 5: return QPainter::RasterOp_SourceAndNotDestination;
    case 6: return QPainter::RasterOp_NotDestination;
    case 7: return QPainter::RasterOp_SourceXorDestination;
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;
    case 9: return QPainter::RasterOp_SourceAndDestination;
    case 10: return QPainter::RasterOp_NotSourceXorDestination;
    case 12: return QPainter::RasterOp_NotSourceOrDestination;
    case 14: return QPainter::RasterOp_SourceOrNotDestination;
    case 15: return QPainter::RasterOp_SourceOrDestination;
    case 16: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

QPointF Clamp(QPointF p) {
  return QPointF(std::clamp(p.x(), -kCoordLimit, kCoordLimit), std::clamp(p.y(), -kCoordLimit, kCoordLimit));
}

// Brings an angle into the range above 0 up to and including 360: -90 becomes 270, while 0 and 720
// both become 360. An arc whose start and end angles agree is therefore a full turn, not an empty
// one.
double NormalisedSweep(double a) {
  a = std::fmod(a, 360.0);
  if (a <= 0) a += 360.0;
  return a;
}

QImage Mirrored(const QImage& img, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return img;
  return img.mirrored(horizontal, vertical);
}

}  // namespace

// The painter stays open on the canvas until the destructor ends it, so the canvas must outlive
// this object.
Gdi::Gdi(QPaintDevice& canvas, QSize canvas_size, QTransform device_to_canvas, QSizeF pixels_per_mm, bool wmf_mapping)
    : canvas_(canvas), size_(canvas_size), device_to_canvas_(device_to_canvas), pixels_per_mm_(pixels_per_mm), wmf_mapping_(wmf_mapping) {
  painter_.begin(&canvas_);
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  s_.font.height = 16;
  s_.font.face = QStringLiteral("Arial");
  // With the window as large as the canvas, PageTransform scales by 1 until a window extent is
  // set.
  if (wmf_mapping_) s_.window_ext = QSizeF(size_.width(), size_.height());
}

Gdi::~Gdi() { painter_.end(); }

// ---- objects ----

void Gdi::CreateObject(uint32_t index, GdiObject object) {
  if (index >= 0x10000) return;  // handle tables are 16-bit
  // Growing the table may leave default objects in the slots between the old end and the index. An
  // object already in the slot is replaced.
  if (objects_.size() <= index) objects_.resize(index + 1);
  objects_[index] = std::move(object);
}

// Finds the lowest empty slot, or the index just past the table, which CreateObject then grows
// into. Nothing is reserved: two calls without a CreateObject in between return the same index.
uint32_t Gdi::FreeSlot() const {
  for (size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i].kind == GdiObject::kNone) return static_cast<uint32_t>(i);
  return static_cast<uint32_t>(objects_.size());
}

// Copies the object into the drawing state, so deleting or replacing its slot later does not
// change the current pen, brush or font. An unknown index or an empty slot keeps the current
// selection.
void Gdi::SelectObject(uint32_t index) {
  GdiObject stock;
  const GdiObject* o = nullptr;
  if (index & kStockFlag) {
    if (StockObject(index & ~kStockFlag, stock)) o = &stock;
  } else if (index < objects_.size()) {
    o = &objects_[index];
  }
  if (!o) return;
  switch (o->kind) {
    case GdiObject::kPen: s_.pen = o->pen; break;
    case GdiObject::kBrush: s_.brush = o->brush; break;
    case GdiObject::kFont: s_.font = o->font; break;
    default: break;
  }
}

void Gdi::DeleteObject(uint32_t index) {
  // Resetting the slot instead of erasing it keeps the indices of the other objects valid. Stock
  // indices lie far above the table size and are ignored here.
  if (index < objects_.size()) objects_[index] = GdiObject{};
}

// ---- mapping ----

void Gdi::SetMapMode(int mode) {
  if (mode >= kMmText && mode <= kMmAnisotropic) s_.map_mode = mode;
}
void Gdi::SetWindowOrg(QPointF p) { s_.window_org = p; }
void Gdi::SetViewportOrg(QPointF p) { s_.viewport_org = p; }
void Gdi::SetWindowExt(QSizeF s) {
  // PageTransform divides by the window extent, so a zero on either side must not get in. Negative
  // extents are accepted and mirror the axis.
  if (s.width() == 0 || s.height() == 0) return;
  s_.window_ext = s;
  window_ext_set_ = true;
}
void Gdi::SetViewportExt(QSizeF s) {
  if (s.width() != 0 && s.height() != 0) s_.viewport_ext = s;
}
void Gdi::OffsetWindowOrg(QPointF d) { s_.window_org += d; }
void Gdi::OffsetViewportOrg(QPointF d) { s_.viewport_org += d; }
void Gdi::ScaleWindowExt(double xn, double xd, double yn, double yd) {
  // Zero denominators would divide by zero here, and zero numerators would make a zero extent that
  // PageTransform later divides by.
  if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
    s_.window_ext = QSizeF(s_.window_ext.width() * xn / xd, s_.window_ext.height() * yn / yd);
}
void Gdi::ScaleViewportExt(double xn, double xd, double yn, double yd) {
  if (xd != 0 && yd != 0 && xn != 0 && yn != 0)
    s_.viewport_ext = QSizeF(s_.viewport_ext.width() * xn / xd, s_.viewport_ext.height() * yn / yd);
}
void Gdi::SetWorldTransform(const QTransform& t) {
  // A singular matrix has no inverse, which SetupBrush needs for pattern brushes. A rejected
  // matrix leaves the previous one in force.
  if (Finite(t) && t.determinant() != 0) s_.world = t;
}
void Gdi::ModifyWorldTransform(const QTransform& t, uint32_t mode) {
  QTransform next = s_.world;
  // Qt applies the left factor of a product first: mode 2 runs t before the current world
  // transform, mode 3 runs it after. The result passes through SetWorldTransform, so a singular or
  // overflowing product is dropped.
  switch (mode) {
    case 1: next = QTransform(); break;
    case 2: next = t * s_.world; break;
    case 3: next = s_.world * t; break;
    case 4: next = t; break;
    default: return;
  }
  SetWorldTransform(next);
}

// Builds the logical-to-device step: move the window origin to zero, scale, then add the viewport
// origin. With window origin 100, scale 2 and viewport origin 10, x = 150 becomes 50, then 100,
// then 110. The wmf branch ignores the map mode and the viewport, and scales the window extent to
// the canvas size.
QTransform Gdi::PageTransform() const {
  const QSizeF we = s_.window_ext, ve = s_.viewport_ext;
  if (wmf_mapping_) {
    // The window (the picture's logical frame) fills the canvas.
    return QTransform::fromTranslate(-s_.window_org.x(), -s_.window_org.y()) *
           QTransform::fromScale(size_.width() / we.width(), size_.height() / we.height());
  }
  double sx = 1, sy = 1;
  const double px = pixels_per_mm_.width(), py = pixels_per_mm_.height();
  switch (s_.map_mode) {
    // One unit is 0.1 mm here. The metric, English and twips modes have y pointing up while device
    // y points down, hence the negative sy.
    case kMmLoMetric: sx = 0.1 * px; sy = -0.1 * py; break;
    case kMmHiMetric: sx = 0.01 * px; sy = -0.01 * py; break;
    case kMmLoEnglish: sx = 0.254 * px; sy = -0.254 * py; break;
    case kMmHiEnglish: sx = 0.0254 * px; sy = -0.0254 * py; break;
    // A twip is 1/1440 inch and an inch is 25.4 mm: at 4 pixels per mm, 1440 units span 101.6
    // pixels.
    case kMmTwips: sx = 25.4 / 1440 * px; sy = -25.4 / 1440 * py; break;
    // Both axes take the smaller of the two scales and keep their own signs, so shapes are not
    // distorted: 2 and -3 become 2 and -2.
    case kMmIsotropic: {
      sx = ve.width() / we.width();
      sy = ve.height() / we.height();
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
      break;
    }
    case kMmAnisotropic: sx = ve.width() / we.width(); sy = ve.height() / we.height(); break;
    default: break;
  }
  return QTransform::fromTranslate(-s_.window_org.x(), -s_.window_org.y()) * QTransform::fromScale(sx, sy) *
         QTransform::fromTranslate(s_.viewport_org.x(), s_.viewport_org.y());
}

// ---- levels ----

void Gdi::SaveDC() {
  // The whole of s_ is copied, clip included. The open path lives outside s_ and is not saved.
  // Beyond the limit the call does nothing.
  if (saved_.size() < kMaxSavedLevels) saved_.push_back(s_);
}

void Gdi::RestoreDC(int level) {
  const int64_t n = static_cast<int64_t>(saved_.size());
  // With three saved levels, -1 gives index 2, the newest, and 1 gives index 0, the oldest.
  const int64_t index = level < 0 ? n + level : int64_t(level) - 1;  // negative: relative to the newest
  if (index < 0 || index >= n) return;
  s_ = saved_[static_cast<size_t>(index)];
  // The restored level is dropped together with the newer ones: restoring -2 out of three leaves
  // one.
  saved_.resize(static_cast<size_t>(index));
  // The painter holds its own copy of the clip, which has to follow the restored state. Pen, brush
  // and font need no such step, as they are set again at drawing time.
  ApplyClip();
}

// ---- pens, brushes, modes ----

bool Gdi::SetupRop2() {
  if (s_.rop2 == 11) return false;  // R2_NOP
  painter_.setCompositionMode(Rop2Mode(s_.rop2));
  return true;
}

// Loads the current pen into the painter and returns false when there is nothing to stroke. The
// width stays in logical units, so the painter must carry FullTransform while stroking.
bool Gdi::SetupPen() {
  const LogPen& p = s_.pen;
  const uint32_t style = p.style & 0xF;
  if (style == 5) return false;  // PS_NULL
  const QTransform t = FullTransform();
  // The mean scale of both axes: factors of 2 and 8 give the square root of 16, which is 4.
  const double scale = std::sqrt(std::abs(t.determinant()));
  const bool geometric = (p.style & 0x10000) != 0 || p.width > 1;
  const double device_width = p.width * scale;
  QPen pen(QColor::fromRgb(p.colour));
  // Thin lines become cosmetic, one pixel wide at any scale. Width 2 at scale 0.5 is 1 device
  // pixel and takes this branch; at scale 3 it is 6 pixels and keeps its logical width.
  if (!geometric || device_width < 1.5) {
    pen.setWidth(0);
    pen.setCosmetic(true);
  } else {
    pen.setWidthF(p.width);
  }
  switch (p.style & 0xF00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(pen.isCosmetic() ? Qt::FlatCap : Qt::RoundCap); break;
  }
  switch (p.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 8: pen.setDashPattern({1, 1}); break;
    case 7: {
      QList<qreal> dashes;
      // Qt counts dash lengths in pen widths, so a 12-unit dash on a 4-unit pen becomes 3. For
      // cosmetic pens the lengths are used as they are.
      const double unit = pen.isCosmetic() ? 1 : std::max(p.width, 1e-9);
      for (double d : p.dashes) dashes.push_back(std::clamp(d / unit, 0.1, 1e4));
      // Qt expects dash and gap in pairs, so an odd list repeats its last entry.
      if (dashes.size() % 2) dashes.push_back(dashes.back());
      if (!dashes.empty()) pen.setDashPattern(dashes);
      break;
    }
    default: break;
  }
  painter_.setPen(pen);
  painter_.setBackgroundMode(s_.bk_mode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(QColor::fromRgb(s_.bk_colour));
  return true;
}

// Loads the current brush into the painter and returns false for the null brush. A hatch number
// outside the table, or a missing pattern image, falls back to the solid colour.
bool Gdi::SetupBrush() {
  const LogBrush& b = s_.brush;
  QBrush brush;
  switch (b.style) {
    case 1: return false;  // BS_NULL
    case 2: {
      static const Qt::BrushStyle kHatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                              Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      brush = QBrush(QColor::fromRgb(b.colour), b.hatch < 6 ? kHatch[b.hatch] : Qt::SolidPattern);
      break;
    }
    case 3: case 5: case 6:
      if (!b.pattern.isNull()) {
        brush = QBrush(b.pattern);
        brush.setTransform(FullTransform().inverted());  // patterns stay aligned to device pixels
      } else {
        brush = QBrush(QColor::fromRgb(b.colour));
      }
      break;
    default: brush = QBrush(QColor::fromRgb(b.colour)); break;
  }
  painter_.setBrush(brush);
  // Mode 2 paints the gaps of a hatch in the background colour; otherwise they let the canvas show
  // through.
  painter_.setBackgroundMode(s_.bk_mode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(QColor::fromRgb(s_.bk_colour));
  return true;
}

// ---- drawing ----

void Gdi::Emit(const QPainterPath& figure, bool fill, bool stroke) {
  // While a path is open nothing is painted, and the fill and stroke wishes are dropped: DrawPath
  // states its own later.
  if (in_path_) {
    AppendFigure(figure);
    return;
  }
  if (!SetupRop2()) return;
  // Figures and pen widths are in logical units, so the transform must be in place before filling
  // and stroking.
  painter_.setTransform(FullTransform());
  QPainterPath p = figure;
  p.setFillRule(s_.fill_rule);
  if (fill && SetupBrush()) painter_.fillPath(p, painter_.brush());
  if (stroke && SetupPen()) painter_.strokePath(p, painter_.pen());
  // SetPixel and TextOut do not set a mode themselves and would otherwise inherit this raster
  // operation.
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Gdi::AppendFigure(const QPainterPath& figure) {
  if (figure.isEmpty()) return;
  const QPointF first(figure.elementAt(0).x, figure.elementAt(0).y);
  // connectPath turns the figure's first point into a line from the path's last point; after a move
  // (a new figure of the path) the figure must start its own subpath instead.
  const bool after_move = !path_.isEmpty() && path_.elementAt(path_.elementCount() - 1).isMoveTo();
  // Two LineTo calls in a row share a point, so the second figure continues the subpath and the
  // corner gets a proper join. A figure that starts elsewhere is added as a subpath of its own.
  if (!path_.isEmpty() && !after_move && path_.currentPosition() == first && figure.elementCount() > 1) {
    path_.connectPath(figure);
  } else {
    path_.addPath(figure);
  }
}

void Gdi::MoveTo(QPointF p) {
  s_.cp = Clamp(p);
  if (in_path_) path_.moveTo(s_.cp);
}

void Gdi::LineTo(QPointF p) { PolylineTo({p}); }

// Draws without reading or moving the current position, unlike PolylineTo.
void Gdi::Polyline(const std::vector<QPointF>& pts) {
  if (pts.size() < 2) return;
  QPainterPath f(Clamp(pts[0]));
  for (size_t i = 1; i < pts.size(); ++i) f.lineTo(Clamp(pts[i]));
  Emit(f, false, true);
}

void Gdi::PolylineTo(const std::vector<QPointF>& pts) {
  if (pts.empty()) return;
  // The figure starts at the old current position, so it must be built before s_.cp moves to the
  // last point.
  QPainterPath f(s_.cp);
  for (const QPointF& p : pts) f.lineTo(Clamp(p));
  s_.cp = Clamp(pts.back());
  Emit(f, false, true);
}

void Gdi::PolyBezier(const std::vector<QPointF>& pts) {
  if (pts.size() < 4) return;
  QPainterPath f(Clamp(pts[0]));
  // After the start point, three points make one curve. Seven points give two curves; an eighth
  // would be ignored.
  for (size_t i = 1; i + 2 < pts.size(); i += 3) f.cubicTo(Clamp(pts[i]), Clamp(pts[i + 1]), Clamp(pts[i + 2]));
  Emit(f, false, true);
}

void Gdi::PolyBezierTo(const std::vector<QPointF>& pts) {
  if (pts.size() < 3) return;
  QPainterPath f(s_.cp);
  size_t i = 0;
  for (; i + 2 < pts.size(); i += 3) f.cubicTo(Clamp(pts[i]), Clamp(pts[i + 1]), Clamp(pts[i + 2]));
  // The loop leaves i just past the last point used: with 7 points it stops at 6, and the position
  // becomes pts[5], the end of the second curve. The size check above guarantees at least one
  // round, so i - 1 is valid.
  s_.cp = Clamp(pts[i - 1]);
  Emit(f, false, true);
}

void Gdi::Polygon(const std::vector<QPointF>& pts) { PolyPolygon({pts}); }

// The polygons share one path so that the fill rule sees them together: with odd-even filling, a
// square inside another leaves a hole. Emitted one by one, the inner square would be filled as
// well.
void Gdi::PolyPolygon(const std::vector<std::vector<QPointF>>& polys) {
  QPainterPath f;
  for (const auto& poly : polys) {
    if (poly.size() < 2) continue;
    f.moveTo(Clamp(poly[0]));
    for (size_t i = 1; i < poly.size(); ++i) f.lineTo(Clamp(poly[i]));
    f.closeSubpath();
  }
  Emit(f, true, true);
}

void Gdi::PolyPolyline(const std::vector<std::vector<QPointF>>& lines) {
  for (const auto& l : lines) Polyline(l);
}

void Gdi::Rectangle(QRectF r) {
  QPainterPath f;
  f.addRect(QRectF(Clamp(r.topLeft()), Clamp(r.bottomRight())).normalized());
  Emit(f, true, true);
}

void Gdi::RoundRect(QRectF r, QSizeF corner) {
  QPainterPath f;
  const QRectF n = QRectF(Clamp(r.topLeft()), Clamp(r.bottomRight())).normalized();
  // The corner size is that of the full ellipse, so it is halved into radii and limited to half
  // the side: a corner of 50 on a width of 30 gives 15, not 25.
  f.addRoundedRect(n, std::min(std::abs(corner.width()) / 2, n.width() / 2),
                   std::min(std::abs(corner.height()) / 2, n.height() / 2));
  Emit(f, true, true);
}

void Gdi::Ellipse(QRectF r) {
  QPainterPath f;
  f.addEllipse(QRectF(Clamp(r.topLeft()), Clamp(r.bottomRight())).normalized());
  Emit(f, true, true);
}

// Turns two points into a start angle and a sweep on the ellipse inside r. The points just give
// directions from the centre and need not lie on the curve.
QPainterPath Gdi::ArcPath(ArcKind kind, QRectF r, QPointF start, QPointF end) const {
  const QRectF n = QRectF(Clamp(r.topLeft()), Clamp(r.bottomRight())).normalized();
  start = Clamp(start);
  end = Clamp(end);
  const QPointF c = n.center();
  const double rx = std::max(n.width() / 2, 1e-9), ry = std::max(n.height() / 2, 1e-9);
  constexpr double kDeg = 180.0 / 3.14159265358979323846;
  // Multiplying by the opposite radius measures the angle as if the ellipse were a circle, as
  // arcTo expects. The minus sign is there because Qt's angles run counterclockwise while y grows
  // downwards.
  const double a0 = std::atan2(-(start.y() - c.y()) * rx, (start.x() - c.x()) * ry) * kDeg;
  const double a1 = std::atan2(-(end.y() - c.y()) * rx, (end.x() - c.x()) * ry) * kDeg;
  // The direction is the one seen on the device: a mirroring mapping turns it.
  const bool clockwise = s_.clockwise != (FullTransform().determinant() < 0);
  // With start (10,0) and end (0,-10) on a circle around the origin, a0 is 0 and a1 is 90:
  // counterclockwise sweeps 90, clockwise sweeps -270.
  const double sweep = clockwise ? -NormalisedSweep(a0 - a1) : NormalisedSweep(a1 - a0);
  QPainterPath f;
  switch (kind) {
    // arcTo first draws a line from the path's position to the start of the arc: here from the
    // current position, for a pie from the centre.
    case kArcTo: f.moveTo(s_.cp); f.arcTo(n, a0, sweep); break;
    case kPie: f.moveTo(c); f.arcTo(n, a0, sweep); f.closeSubpath(); break;
    case kChord: f.arcMoveTo(n, a0); f.arcTo(n, a0, sweep); f.closeSubpath(); break;
    default: f.arcMoveTo(n, a0); f.arcTo(n, a0, sweep); break;
  }
  return f;
}

void Gdi::Arc(ArcKind kind, QRectF r, QPointF start, QPointF end) {
  const QPainterPath f = ArcPath(kind, r, start, end);
  // ArcPath reads the current position, so it may move to the arc's end after the path has been
  // built.
  if (kind == kArcTo) s_.cp = f.currentPosition();
  Emit(f, kind == kChord || kind == kPie, true);
}

void Gdi::AngleArc(QPointF centre, double radius, double start_deg, double sweep_deg) {
  if (!std::isfinite(start_deg) || !std::isfinite(sweep_deg)) return;
  centre = Clamp(centre);
  radius = std::min(std::abs(radius), kCoordLimit);
  const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath f(s_.cp);
  // The start is reduced to within one turn and the sweep limited to one: a start of 450 becomes
  // 90, a sweep of 720 becomes 360. arcTo adds the line from the current position.
  f.arcTo(r, std::fmod(start_deg, 360.0), std::clamp(sweep_deg, -360.0, 360.0));
  s_.cp = f.currentPosition();
  Emit(f, false, true);
}

void Gdi::SetPixel(QPointF p, QRgb c) {
  // Mapping by hand and painting without a transform colours one canvas pixel at any scale: (3.7,
  // 2.2) fills pixel (3, 2).
  const QPointF d = FullTransform().map(Clamp(p));
  painter_.setTransform(QTransform());
  painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), QColor::fromRgb(c));
}

// Fills with the given brush, or with the current one when brush is null, by swapping it into the
// state for one Emit and putting the old one back.
void Gdi::FillRegion(const QRegion& logical_rects, const LogBrush* brush) {
  const LogBrush keep = s_.brush;
  const LogPen keep_pen = s_.pen;
  if (brush) s_.brush = *brush;
  s_.pen.style = 5;
  QPainterPath f;
  for (const QRect& r : logical_rects) f.addRect(QRectF(r));
  const bool was_in_path = in_path_;
  // Emit would otherwise add the rectangles to an open path instead of painting them.
  in_path_ = false;
  Emit(f, true, false);
  in_path_ = was_in_path;
  s_.brush = keep;
  s_.pen = keep_pen;
}

// Resolves the index as SelectObject does but leaves the current brush selected. An index that
// does not name a brush paints nothing.
void Gdi::FillRegionWith(const QRegion& logical_rects, uint32_t brush_index) {
  GdiObject stock;
  const GdiObject* o = nullptr;
  if (brush_index & kStockFlag) {
    if (StockObject(brush_index & ~kStockFlag, stock)) o = &stock;
  } else if (brush_index < objects_.size()) {
    o = &objects_[brush_index];
  }
  if (o && o->kind == GdiObject::kBrush) FillRegion(logical_rects, &o->brush);
}

// ---- paths ----

void Gdi::BeginPath() {
  in_path_ = true;
  path_ = QPainterPath();
  // The path opens at the current position, so a LineTo that follows directly starts there. A path
  // left over from before is discarded.
  path_.moveTo(s_.cp);
}

void Gdi::DrawPath(bool fill, bool stroke) {
  // Must be cleared before Emit, which would otherwise append the figure to the path instead of
  // painting it. The path is used up: a second call draws nothing.
  in_path_ = false;
  QPainterPath p = path_;
  path_ = QPainterPath();
  Emit(p, fill, stroke);
}

void Gdi::SelectClipPath(int mode) {
  in_path_ = false;
  QRegion r;
  for (const QPolygonF& poly : path_.toFillPolygons(FullTransform())) {
    QPolygon ip;
    for (const QPointF& p : poly) ip << Clamp(p).toPoint();
    // Regions hold whole pixels, so points are mapped to the canvas and rounded. XOR drops an area
    // that two of the polygons cover.
    r = r.xored(QRegion(ip, s_.fill_rule));
  }
  path_ = QPainterPath();
  CombineClip(r, mode);
}

// ---- clipping ----

void Gdi::ApplyClip() {
  // The clip region is in canvas pixels, and the painter would apply its current transform to it.
  painter_.setTransform(QTransform());
  if (s_.clip) {
    painter_.setClipRegion(*s_.clip);
  } else {
    painter_.setClipping(false);
  }
}

void Gdi::CombineClip(const QRegion& r, int mode) {
  // No clip counts as the whole canvas, so excluding a rectangle from it leaves the rest of the
  // canvas.
  const QRegion current = s_.clip ? *s_.clip : QRegion(QRect(QPoint(0, 0), size_));
  switch (mode) {
    case kRgnAnd: s_.clip = current.intersected(r); break;
    case kRgnOr: s_.clip = current.united(r); break;
    case kRgnXor: s_.clip = current.xored(r); break;
    case kRgnDiff: s_.clip = current.subtracted(r); break;
    case kRgnCopy: s_.clip = r; break;
    default: return;
  }
  ApplyClip();
}

static QRegion DeviceRect(const QTransform& t, QRectF r) {
  r = QRectF(Clamp(r.topLeft()), Clamp(r.bottomRight()));
  if (!t.isRotating()) {
    const QRectF d = t.mapRect(r.normalized());
    // The corners of a QRect are inclusive, hence the -1: edges at 10 and 20 cover pixels 10 to
    // 19, and a neighbour starting at 20 does not overlap.
    return QRegion(QRect(QPoint(qRound(d.left()), qRound(d.top())), QPoint(qRound(d.right()) - 1, qRound(d.bottom()) - 1)));
  }
  return QRegion(t.map(QPolygonF(r.normalized())).toPolygon());
}

void Gdi::IntersectClipRect(QRectF r) { CombineClip(DeviceRect(FullTransform(), r), kRgnAnd); }
void Gdi::ExcludeClipRect(QRectF r) { CombineClip(DeviceRect(FullTransform(), r), kRgnDiff); }

void Gdi::OffsetClip(QPointF d) {
  if (!s_.clip) return;
  const QTransform t = FullTransform();
  // An offset has no origin, so the translation is taken out again: with scale 2 and shift 5, an
  // offset of 3 maps to 11 - 5 = 6.
  const QPointF o = t.map(Clamp(d)) - t.map(QPointF(0, 0));
  s_.clip->translate(qRound(std::clamp(o.x(), -1e6, 1e6)), qRound(std::clamp(o.y(), -1e6, 1e6)));
  ApplyClip();
}

void Gdi::SelectClipRegion(const QRegion& device_rects, int mode) {
  // Copying an empty region removes the clip. In the other modes it is combined as usual, so
  // intersecting with it hides everything.
  if (mode == kRgnCopy && device_rects.isEmpty()) {
    s_.clip.reset();
    ApplyClip();
    return;
  }
  QRegion r;
  // These rectangles are already in device units, so the world and page transforms are left out.
  for (const QRect& rect : device_rects) r += DeviceRect(device_to_canvas_, QRectF(rect.left(), rect.top(), rect.width(), rect.height()));
  CombineClip(r, mode);
}

// ---- text ----

void Gdi::TextOut(const TextRun& run) {
  // Lays text out in canvas pixels: t supplies the lengths and the reference point, but is not on
  // the painter while glyphs are drawn. Text thus stays upright and unmirrored under a mapping
  // whose y axis points up.
  const QTransform t = FullTransform();
  const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
  const LogFont& lf = s_.font;
  double height = std::abs(lf.height) * sy;
  if (lf.height == 0) height = 16;
  // Written this way, the test also rejects a height that is not a number.
  if (!(height >= 1)) return;
  height = std::min(height, kMaxFontPixels);

  QFont font(lf.face.isEmpty() ? QStringLiteral("Arial") : lf.face);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
  if (lf.height > 0) {  // a cell height: the character height leaves out the internal leading
    const QFontMetricsF fm(font);
    const double cell = fm.ascent() + fm.descent();
    // The cell grows with the font size, so one correction is enough: for height 20 with a
    // measured cell of 23, the size becomes 400 / 23, rounded to 17.
    if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / cell))));
  }
  font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
  font.setItalic(lf.italic);
  font.setUnderline(lf.underline);
  font.setStrikeOut(lf.strike_out);
  if (lf.width != 0) {
    const QFontMetricsF fm(font);
    const double average = fm.averageCharWidth();
    // Stretch is a percentage of the natural width: a wanted width of 6 pixels against an average
    // of 8 gives 75.
    if (average > 0) font.setStretch(std::clamp(static_cast<int>(std::lround(std::abs(lf.width) * sx / average * 100)), 1, 4000));
  }
  // Measured again because the size and stretch have changed since the earlier metrics.
  const QFontMetricsF fm(font);

  // With this bit the text starts at the current position, run.reference is ignored, and the
  // position advances at the end.
  const bool update_cp = (s_.text_align & 1) != 0;
  const QPointF ref = update_cp ? s_.cp : Clamp(run.reference);
  std::vector<double> advances;
  double width = 0;
  if (!run.advances.empty()) {
    for (double a : run.advances) advances.push_back(std::clamp(a * sx, -1e6, 1e6));
  } else {
    for (QChar ch : run.text) advances.push_back(fm.horizontalAdvance(ch) + s_.char_extra * sx);
  }
  for (double a : advances) width += a;

  double x0 = 0;
  // The offset runs from the reference point to the left edge: for a width of 80 it is -80 for
  // right-aligned, -40 for centred and 0 for left-aligned text.
  switch (s_.text_align & 6) {
    case 2: x0 = -width; break;
    case 6: x0 = -width / 2; break;
    default: break;
  }
  double baseline = 0;
  // By default the reference is the top of the text, so the baseline lies one ascent below; 8
  // makes it the bottom, and 24 the baseline itself.
  switch (s_.text_align & 24) {
    case 0: baseline = fm.ascent(); break;
    case 8: baseline = -fm.descent(); break;
    default: break;
  }

  // The matching restore undoes the clip, rotation and pen set for this run.
  painter_.save();
  painter_.setBackgroundMode(Qt::TransparentMode);  // the text box is filled below, by the text's own rule
  if (run.rect && (run.options & 2)) {  // ETO_OPAQUE
    painter_.setTransform(t);
    painter_.fillRect(run.rect->normalized(), QColor::fromRgb(s_.bk_colour));
  }
  if (run.rect && (run.options & 4)) {  // ETO_CLIPPED
    painter_.setTransform(t);
    painter_.setClipRect(run.rect->normalized(), Qt::IntersectClip);
  }
  painter_.setTransform(QTransform());
  const QPointF origin = t.map(ref);
  painter_.translate(origin);
  // Escapement counts tenths of a degree counterclockwise, while the painter turns clockwise: 900
  // becomes -90 and the text runs upwards.
  if (lf.escapement != 0 && std::isfinite(lf.escapement)) painter_.rotate(-lf.escapement / 10.0);
  if (s_.bk_mode == 2)
    painter_.fillRect(QRectF(x0, baseline - fm.ascent(), width, fm.ascent() + fm.descent()), QColor::fromRgb(s_.bk_colour));
  painter_.setFont(font);
  painter_.setPen(QColor::fromRgb(s_.text_colour));
  if (run.advances.empty()) {
    painter_.drawText(QPointF(x0, baseline), run.text);
  } else {
    double x = x0;
    // Characters are placed one by one so that the given advances hold exactly. The loop ends with
    // the shorter of text and advances.
    for (qsizetype i = 0; i < run.text.size() && static_cast<size_t>(i) < advances.size(); ++i) {
      painter_.drawText(QPointF(x, baseline), QString(run.text[i]));
      x += advances[static_cast<size_t>(i)];
    }
  }
  painter_.restore();
  // The width is in pixels and the position in logical units: 80 pixels at scale 2 move it by 40,
  // backwards where x is mirrored.
  if (update_cp && sx > 0) s_.cp.setX(s_.cp.x() + (width / sx) * (t.m11() < 0 ? -1 : 1));
}

// ---- pictures ----

QSize Gdi::PixelsFor(QRectF dest) const {
  const QRectF d = FullTransform().mapRect(QRectF(Clamp(dest.topLeft()), Clamp(dest.bottomRight())).normalized());
  // Rounds up and keeps the side between 1 and twice the canvas: on a canvas of 64, 0.3 gives 1
  // and 1000 gives 128.
  auto side = [](double extent, int canvas) {
    return static_cast<int>(std::clamp(std::ceil(extent), 1.0, std::max(2.0 * canvas, 1.0)));
  };
  return QSize(side(d.width(), size_.width()), side(d.height(), size_.height()));
}

void Gdi::Blit(QRectF dest, const QImage& image, QRectF source, uint32_t rop) {
  // The third byte holds the operation: 0x00CC0020 gives 0xCC, which has no case below and ends as
  // a plain copy.
  const int rop3 = static_cast<int>((rop >> 16) & 0xFF);
  dest = QRectF(Clamp(dest.topLeft()), Clamp(dest.bottomRight()));
  painter_.setTransform(FullTransform());
  auto fill = [&](QPainter::CompositionMode mode, const QBrush& brush) {
    painter_.setCompositionMode(mode);
    painter_.fillRect(dest.normalized(), brush);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  // These operations need no source picture, so they are handled before the null check on the
  // image.
  switch (rop3) {
    case 0x00: fill(QPainter::CompositionMode_SourceOver, Qt::black); return;
    case 0xFF: fill(QPainter::CompositionMode_SourceOver, Qt::white); return;
    case 0x55: fill(QPainter::RasterOp_NotDestination, Qt::white); return;
    case 0xAA: return;
    case 0xF0: case 0x5A:
      if (SetupBrush()) {
        painter_.setTransform(FullTransform());
        fill(rop3 == 0xF0 ? QPainter::CompositionMode_SourceOver : QPainter::RasterOp_SourceXorDestination,
             painter_.brush());
      }
      return;
    default: break;
  }
  if (image.isNull()) return;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  switch (rop3) {
    case 0xEE: mode = QPainter::RasterOp_SourceOrDestination; break;
    case 0x88: mode = QPainter::RasterOp_SourceAndDestination; break;
    case 0x66: mode = QPainter::RasterOp_SourceXorDestination; break;
    case 0x44: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case 0x33: mode = QPainter::RasterOp_NotSource; break;
    case 0x11: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case 0xBB: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    default: break;
  }
  QImage opaque = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < opaque.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    // Alpha is forced to opaque so that source-over replaces the canvas instead of blending with
    // it.
    for (int x = 0; x < opaque.width(); ++x) row[x] |= 0xFF000000u;
  }
  // A negative extent means mirrored. When both the destination and the source are negative, the
  // two cancel out.
  const bool flip_x = (dest.width() < 0) != (source.width() < 0);
  const bool flip_y = (dest.height() < 0) != (source.height() < 0);
  opaque = Mirrored(opaque.convertToFormat(QImage::Format_RGB32), flip_x, flip_y);
  source = source.normalized();
  // The mirrored image keeps its source rectangle: reflect that inside the image as well.
  if (flip_x) source.moveLeft(opaque.width() - source.right());
  // In an image 100 high, a source from 10 to 30 moves to 70 to 90 once the picture is flipped.
  if (flip_y) source.moveTop(opaque.height() - source.bottom());
  painter_.setCompositionMode(mode);
  painter_.drawImage(dest.normalized(), opaque, source);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Gdi::AlphaBlend(QRectF dest, const QImage& image, QRectF source, int constant_alpha, bool per_pixel) {
  if (image.isNull()) return;
  dest = QRectF(Clamp(dest.topLeft()), Clamp(dest.bottomRight()));
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  // The wrapped image does not own its bytes, so copy() must take them before the assignment to
  // src lets the old buffer go.
  if (per_pixel) {
    // The source holds premultiplied colours: take the bytes as they are.
    src = QImage(src.constBits(), src.width(), src.height(), src.bytesPerLine(), QImage::Format_ARGB32_Premultiplied).copy();
  } else {
    // Without per-pixel alpha the stored alpha must not count, so pixels become opaque and the
    // constant alpha alone decides.
    for (int y = 0; y < src.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(src.scanLine(y));
      for (int x = 0; x < src.width(); ++x) row[x] |= 0xFF000000u;
    }
  }
  painter_.setTransform(FullTransform());
  // Opacity multiplies the pixels' own alpha: 128 gives about 0.5. It is painter state, so it goes
  // back to 1 below.
  painter_.setOpacity(std::clamp(constant_alpha, 0, 255) / 255.0);
  painter_.drawImage(dest.normalized(), Mirrored(src, dest.width() < 0, dest.height() < 0), source.normalized());
  painter_.setOpacity(1);
}

}  // namespace ravlo::metafile
