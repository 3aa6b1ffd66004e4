// The metafile opened by an independent program: LibreOffice Draw renders it, and the picture stands at
// its own size the right way up. Slow (LibreOffice starts once), skipped where LibreOffice is absent.
#include <gtest/gtest.h>

#include <algorithm>

#include "encoders/Writers.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

TEST(EmfRender, LibreOfficeDrawsTheImageAtItsSize) {
  if (!test::HaveTool("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const int w = 200, h = 133;
  TBitmap bmp(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, y < h / 2 ? MakeColor(255, 0, 0) : MakeColor(0, 0, 255));
  test::TempDir dir;
  test::WriteFile(dir / "pic.emf", EncodeEmf(bmp));
  auto r = test::Run("HOME=" + test::Quote(dir.path().string()) + " timeout 300 /usr/bin/soffice --headless " +
                         "--convert-to png --outdir " + test::Quote((dir / "out").string()) + " " +
                         test::Quote((dir / "pic.emf").string()),
                     true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  test::Raster page = test::DecodeWithImageMagick(dir / "out" / "pic.png");
  // The page is 96 pixels per inch, like the metafile's reference device: find the drawn rectangle.
  int left = page.width, right = -1, top = page.height, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* p = &page.pixels[(static_cast<size_t>(y) * page.width + x) * 3];
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  ASSERT_GE(right, 0) << "nothing drawn";
  EXPECT_NEAR(right - left + 1, w, 2);
  EXPECT_NEAR(bottom - top + 1, h, 2);
  auto at = [&](int x, int y) { return &page.pixels[(static_cast<size_t>(y) * page.width + x) * 3]; };
  const uint8_t* upper = at((left + right) / 2, top + 10);
  const uint8_t* lower = at((left + right) / 2, bottom - 10);
  EXPECT_GT(upper[0], 200);  // red above
  EXPECT_LT(upper[2], 60);
  EXPECT_GT(lower[2], 200);  // blue below
  EXPECT_LT(lower[0], 60);
}

}  // namespace
}  // namespace ravlo
