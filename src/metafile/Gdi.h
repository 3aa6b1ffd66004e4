// The drawing surface that both metafile formats play onto: the device context's state (mapping,
// selected objects, colours, modes, current position, path, clip region, saved levels) and the drawing
// calls, done with QPainter on a white canvas without antialiasing.
#pragma once
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <optional>
#include <vector>

namespace ravlo::metafile {

enum MapMode { kMmText = 1, kMmLoMetric, kMmHiMetric, kMmLoEnglish, kMmHiEnglish, kMmTwips, kMmIsotropic, kMmAnisotropic };
enum RegionMode { kRgnAnd = 1, kRgnOr, kRgnXor, kRgnDiff, kRgnCopy };

struct LogPen {
  uint32_t style = 0;  // PS_* style, end cap, join and type bits
  double width = 0;    // logical units; 0 is one device pixel
  QRgb colour = qRgb(0, 0, 0);
  std::vector<double> dashes;  // user style, in logical units
};

struct LogBrush {
  uint32_t style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN/BS_DIBPATTERN
  QRgb colour = qRgb(255, 255, 255);
  uint32_t hatch = 0;
  QImage pattern;
};

struct LogFont {
  double height = 0;  // logical; negative: character height, positive: cell height
  double width = 0;
  double escapement = 0;  // tenths of a degree
  int weight = 400;
  bool italic = false, underline = false, strike_out = false;
  uint8_t charset = 1;
  QString face;
};

struct GdiObject {
  enum Kind { kNone, kPen, kBrush, kFont, kOther } kind = kNone;
  LogPen pen;
  LogBrush brush;
  LogFont font;
};

struct TextRun {
  QPointF reference;            // logical
  QString text;
  std::vector<double> advances;  // logical, one per character, or empty
  uint32_t options = 0;          // ETO_OPAQUE 2, ETO_CLIPPED 4
  std::optional<QRectF> rect;    // logical
};

class Gdi {
 public:
  // device_to_canvas maps the metafile's device units onto the canvas; pixels_per_mm is the reference
  // device's resolution (the metric map modes use it). With wmf_mapping the window fills the canvas.
  // The canvas is an image, or a picture that only records what is drawn (to measure its bounds).
  Gdi(QPaintDevice& canvas, QSize canvas_size, QTransform device_to_canvas, QSizeF pixels_per_mm, bool wmf_mapping);
  ~Gdi();

  // Objects.
  void CreateObject(uint32_t index, GdiObject object);
  // The lowest free slot (WMF files number their objects that way).
  uint32_t FreeSlot() const;
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);

  // Mapping.
  void SetMapMode(int mode);
  void SetWindowOrg(QPointF p);
  void SetWindowExt(QSizeF s);
  void SetViewportOrg(QPointF p);
  void SetViewportExt(QSizeF s);
  void OffsetWindowOrg(QPointF d);
  void OffsetViewportOrg(QPointF d);
  void ScaleWindowExt(double xn, double xd, double yn, double yd);
  void ScaleViewportExt(double xn, double xd, double yn, double yd);
  void SetWorldTransform(const QTransform& t);
  void ModifyWorldTransform(const QTransform& t, uint32_t mode);
  bool HasWindowExt() const { return window_ext_set_; }

  // Attributes.
  void SetBkMode(int mode) { s_.bk_mode = mode; }
  void SetBkColour(QRgb c) { s_.bk_colour = c; }
  void SetTextColour(QRgb c) { s_.text_colour = c; }
  void SetTextAlign(uint32_t a) { s_.text_align = a; }
  void SetPolyFillMode(int m) { s_.fill_rule = m == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
  void SetRop2(int r) { s_.rop2 = r; }
  void SetArcDirection(int d) { s_.clockwise = d == 2; }
  void SetTextCharExtra(double e) { s_.char_extra = e; }
  void SaveDC();
  void RestoreDC(int level);

  // Lines and shapes (logical coordinates).
  void MoveTo(QPointF p);
  void LineTo(QPointF p);
  void Polyline(const std::vector<QPointF>& pts);
  void PolylineTo(const std::vector<QPointF>& pts);
  void PolyBezier(const std::vector<QPointF>& pts);
  void PolyBezierTo(const std::vector<QPointF>& pts);
  void Polygon(const std::vector<QPointF>& pts);
  void PolyPolygon(const std::vector<std::vector<QPointF>>& polys);
  void PolyPolyline(const std::vector<std::vector<QPointF>>& lines);
  void Rectangle(QRectF r);
  void RoundRect(QRectF r, QSizeF corner);
  void Ellipse(QRectF r);
  enum ArcKind { kArc, kArcTo, kChord, kPie };
  void Arc(ArcKind kind, QRectF r, QPointF start, QPointF end);
  void AngleArc(QPointF centre, double radius, double start_deg, double sweep_deg);
  void SetPixel(QPointF p, QRgb c);
  void FillRegion(const QRegion& logical_rects, const LogBrush* brush);
  void FillRegionWith(const QRegion& logical_rects, uint32_t brush_index);

  // Paths.
  void BeginPath();
  void EndPath() { in_path_ = false; }
  void AbortPath() { in_path_ = false; path_ = QPainterPath(); }
  void CloseFigure() { if (in_path_) path_.closeSubpath(); }
  void FillPath() { DrawPath(true, false); }
  void StrokePath() { DrawPath(false, true); }
  void StrokeAndFillPath() { DrawPath(true, true); }
  void SelectClipPath(int mode);

  // Clipping.
  void IntersectClipRect(QRectF r);
  void ExcludeClipRect(QRectF r);
  void OffsetClip(QPointF d);
  // Rectangles in device units; an empty set with kRgnCopy removes the clip.
  void SelectClipRegion(const QRegion& device_rects, int mode);

  // Text.
  void TextOut(const TextRun& run);

  // Pictures: the image drawn into a logical rectangle with a ternary raster operation; a null image is a
  // pattern-only operation. alpha_blend draws with the image's alpha (premultiplied as AlphaBlend wants)
  // and a constant opacity.
  void Blit(QRectF dest, const QImage& image, QRectF source, uint32_t rop);
  void AlphaBlend(QRectF dest, const QImage& image, QRectF source, int constant_alpha, bool per_pixel);

  // The most pixels a bitmap drawn into dest can show in each direction: the canvas's extent of dest, at most
  // twice the canvas's size (a bitmap larger than that is decoded reduced: its full size would only cost).
  QSize PixelsFor(QRectF dest) const;
  QSize CanvasSize() const { return size_; }

  QPointF CurrentPosition() const { return s_.cp; }
  const LogFont& Font() const { return s_.font; }

 private:
  struct State {
    int map_mode = kMmText;
    QPointF window_org, viewport_org;
    QSizeF window_ext{1, 1}, viewport_ext{1, 1};
    QTransform world;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QRgb text_colour = qRgb(0, 0, 0), bk_colour = qRgb(255, 255, 255);
    int bk_mode = 2;  // OPAQUE
    uint32_t text_align = 0;
    Qt::FillRule fill_rule = Qt::OddEvenFill;
    int rop2 = 13;  // R2_COPYPEN
    bool clockwise = false;
    double char_extra = 0;
    QPointF cp;
    std::optional<QRegion> clip;  // canvas pixels
  };

  QTransform PageTransform() const;
  QTransform FullTransform() const { return s_.world * PageTransform() * device_to_canvas_; }
  void ApplyClip();
  void CombineClip(const QRegion& r, int mode);
  bool SetupPen();
  bool SetupBrush();
  bool SetupRop2();
  void Emit(const QPainterPath& path, bool fill, bool stroke);
  void AppendFigure(const QPainterPath& figure);
  void DrawPath(bool fill, bool stroke);
  QPainterPath ArcPath(ArcKind kind, QRectF r, QPointF start, QPointF end) const;

  QPaintDevice& canvas_;
  QSize size_;
  QPainter painter_;
  QTransform device_to_canvas_;
  QSizeF pixels_per_mm_;
  bool wmf_mapping_;
  bool window_ext_set_ = false;
  State s_;
  std::vector<State> saved_;
  std::vector<GdiObject> objects_;
  bool in_path_ = false;
  QPainterPath path_;
};

}  // namespace ravlo::metafile
