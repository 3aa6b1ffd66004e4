/*
 * Scores how alike two pictures are by their non-white pixels. InkSimilarity crops both to
 * InkBounds, scales the reference to the size of ours, then runs Count in each direction into the
 * same two totals. Because of the scaling, a difference in overall size or position does not lower
 * the score.
 */
#include "metafile/Similarity.h"

#include <algorithm>
#include <cstdlib>

namespace ravlo::test {
namespace {

bool Ink(QRgb c) { return qRed(c) < 224 || qGreen(c) < 224 || qBlue(c) < 224; }

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 112 && std::abs(qGreen(a) - qGreen(b)) <= 112 &&
         std::abs(qBlue(a) - qBlue(b)) <= 112;
}

// Ink pixels of a that have a near colour within one pixel in b, and all of a's ink pixels.
void Count(const QImage& a, const QImage& b, long& matched, long& total) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb c = a.pixel(x, y);
      if (!Ink(c)) continue;
      ++total;
      bool found = false;
      // Both loops stop at the first match, so a pixel counts once at most.
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u >= 0 && v >= 0 && u < b.width() && v < b.height() && Near(c, b.pixel(u, v))) found = true;
        }
      if (found) ++matched;
    }
}

}  // namespace

QRect InkBounds(const QImage& image) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Ink(image.pixel(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // right stays -1 when there is no ink; the null rectangle returned then is what isEmpty()
  // catches in InkSimilarity.
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

double InkSimilarity(const QImage& ours, const QImage& reference) {
  const QRect a = InkBounds(ours), b = InkBounds(reference);
  // Two blank pictures are equal, one blank is a complete miss.
  if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty() ? 1.0 : 0.0;
  const QImage mine = ours.copy(a).convertToFormat(QImage::Format_RGB32);
  const QImage theirs = reference.copy(b)
                            .scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
  long matched = 0, total = 0;
  Count(mine, theirs, matched, total);
  // The second direction finds ink that only the reference has.
  Count(theirs, mine, matched, total);
  return total == 0 ? 1.0 : double(matched) / double(total);
}

}  // namespace ravlo::test
