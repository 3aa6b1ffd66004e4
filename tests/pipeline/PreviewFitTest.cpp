// The logo preview's fit of a picture into its window.
#include <gtest/gtest.h>

#include "pipeline/PreviewFit.h"

namespace ravlo {
namespace {

struct FitCase {
  int w, h, iw, ih, pw, ph;
  PreviewSize expected;
};

TEST(PreviewFit, Table) {
  const FitCase cases[] = {
      // The window's first size (panel 418 x 395, control 416 x 393): 313.5 rounds to even.
      {836, 627, 416, 393, 418, 395, {418, 314}},
      // Smaller than the panel: its own size, never enlarged.
      {300, 200, 416, 393, 418, 395, {300, 200}},
      {418, 395, 416, 393, 418, 395, {418, 395}},
      // Landscape in a wide window: the height rules (393 div 3 = 131 < 800 div 4 = 200).
      {1000, 500, 800, 393, 802, 395, {790, 395}},
      // Portrait in a tall window: the width rules; in a wide one, the height.
      {300, 900, 200, 600, 202, 602, {202, 606}},
      {300, 900, 800, 300, 802, 302, {101, 302}},
      // A long strip keeps its scale by the chosen side and is cropped by the display.
      {5000, 100, 416, 393, 418, 395, {418, 8}},
      // Nothing to show.
      {0, 0, 416, 393, 418, 395, {0, 0}},
      {0, 100, 416, 393, 418, 395, {0, 0}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitPreview(c.w, c.h, c.iw, c.ih, c.pw, c.ph), c.expected)
        << c.w << "x" << c.h << " in " << c.pw << "x" << c.ph;
  }
}

}  // namespace
}  // namespace ravlo
