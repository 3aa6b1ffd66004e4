// How much two renderings of one picture look alike, tolerating antialiasing and offsets of a pixel.
//
// Both pictures are cut to their ink (pixels with any channel below 224; the white around a picture
// is placement, not content), the reference is scaled to our ink's size, and each ink pixel of either
// picture counts as matched when a pixel within one pixel of the same place in the other picture is
// near its colour (each channel within 112). The similarity is matched ink pixels over all ink pixels:
// 1 for the same picture, near 0 for unrelated ones, and a missing or misplaced part lowers it in
// proportion to its area.
#pragma once
#include <QImage>

namespace ravlo::test {

QRect InkBounds(const QImage& image);
double InkSimilarity(const QImage& ours, const QImage& reference);

}  // namespace ravlo::test
