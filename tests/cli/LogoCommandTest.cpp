// ravlo-batch's logo: the logo command that shows the logo alone, and convert with the logo's flags.
#include <gtest/gtest.h>

#include "encoders/Writers.h"
#include "readers/CopyRule.h"
#include "readers/Registry.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

// Error output is left out of the result unless asked for, so tests that compare the whole output
// can match standard output exactly, while tests of error messages pass true.
test::CommandResult Batch(const std::string& args, bool merge_stderr = false) {
  return test::Run(Quote(test::BatchExe()) + " " + args, merge_stderr);
}

// The grey of the sources differs from both logo colours, so a red pixel in an output can have
// come from nothing but the logo.
constexpr TColor kGrey = MakeColor(0x40, 0x40, 0x40);
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);

// The scratch folder one test works in. `dir` must stay declared before `out`, because members are
// initialised in that order and `out` is built from `dir`.
struct Files {
  test::TempDir dir;
  fs::path out = dir / "out";
  Files() { fs::create_directory(out); }
  // A red logo keyed by its blue bottom-left pixel.
  std::string Logo(int w, int h) {
    // The file name is fixed, so a second call replaces the logo of the first. The path comes back
    // quoted, ready to be put into a command line.
    TBitmap b(w, h, PixelFormat::pf24bit);
    b.Fill(kRed);
    b.SetPixel(0, h - 1, kBlue);
    test::WriteFile(dir / "logo.bmp", EncodeBmp(b));
    return Quote((dir / "logo.bmp").string());
  }
  std::string Source(const std::string& name, int w, int h) {
    TBitmap b(w, h, PixelFormat::pf24bit);
    b.Fill(kGrey);
    test::WriteFile(dir / (name + ".bmp"), EncodeBmp(b));
    return Quote((dir / (name + ".bmp")).string());
  }
  // BMP output at the kept size leaves colours and coordinates exact, so tests can look up single
  // pixels. No --name is given, which is why Output() looks for the "_thumb" suffix.
  std::string Convert() const { return "convert --format bmp --size keep --out " + Quote(out.string()) + " "; }
  TBitmap Output(const std::string& name) const {
    return CopyToBitmap(LoadFirstImage((out / (name + "_thumb.bmp")).string()));
  }
};

TEST(LogoCommand, PreparesTheLogoAsTheBatchWould) {
  Files f;
  const std::string logo = f.Logo(400, 100);
  struct Case {
    std::string args, line;
  };
  // The first logo keeps its size even though it exceeds the 10x10 picture. In the second, 50% of
  // 1000 is 500 wide, and the 4:1 shape gives a height of 125. In the third, 33% of 301 is 99.33,
  // cut to 99, and 99 / 4 = 24.75 is rounded to 25.
  const Case cases[] = {
      {"--logo " + logo + " --for 10x10", "400x100 key=#0000FF keyed\n"},
      {"--logo " + logo + " --logo-size 50% --for 1000x600", "500x125 key=#0000FF keyed\n"},
      {"--logo " + logo + " --set FormLogotip.RzPageControl1=0 --set RzRadioButtonSizeLogotip=1 "
       "--set RzEditSizeLogotip=33 --for 301x20", "99x25 key=#FF0000 keyed\n"},  // scaled, the corner comes from column 2
  };
  for (const Case& c : cases) {
    const test::CommandResult r = Batch("logo " + c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args;
    EXPECT_EQ(r.out, c.line) << c.args;
  }
  // A text logo, dumped: its pixels are the background and the text colour only.
  const fs::path pam = f.dir / "text.pam";
  const test::CommandResult text =
      Batch("logo --logo-text Ravlo --logo-colour navy --logo-background '#FFFF00' --for 100x100 --dump " +
            Quote(pam.string()));
  ASSERT_EQ(text.exit_code, 0) << text.out;
  const test::Raster r = test::ReadNetpbm(test::ReadFile(pam));
  // The size is taken from the dump, not written into the test, since a text's extent depends on
  // the fonts installed.
  EXPECT_EQ(text.out, std::to_string(r.width) + "x" + std::to_string(r.height) + " key=#FFFFFF opaque\n");
  int navy = 0, yellow = 0;
  // Steps over three bytes at a time, one RGB pixel of the dump.
  for (size_t i = 0; i < r.pixels.size(); i += 3) {
    navy += r.pixels[i] == 0 && r.pixels[i + 1] == 0 && r.pixels[i + 2] == 0x80;
    yellow += r.pixels[i] == 0xFF && r.pixels[i + 1] == 0xFF && r.pixels[i + 2] == 0;
  }
  EXPECT_GT(navy, 0);
  // The sum reaches the pixel count only if no pixel has a blended colour, so this fails if the
  // text is drawn with smoothed edges.
  EXPECT_EQ(navy + yellow, r.width * r.height);
}

// Exit code 1 stands for a logo that could not be prepared, 2 for a flag value refused as bad
// usage.
TEST(LogoCommand, FailuresAndBadValues) {
  Files f;
  test::WriteFile(f.dir / "text.gif", {'t', 'e', 'x', 't'});
  const test::CommandResult unreadable = Batch("logo --logo " + Quote((f.dir / "text.gif").string()) + " --for 9x9", true);
  EXPECT_EQ(unreadable.exit_code, 1);
  EXPECT_EQ(unreadable.out,
            "Невозможно загрузить файл логотипа! (no reader recognises " + (f.dir / "text.gif").string() + ")\n");
  const test::CommandResult dot = Batch("logo --logo " + f.Logo(4, 4) + " --set RzRadioButtonSizeLogotip=1 --set RzEditSizeLogotip=5. --for 9x9", true);
  EXPECT_EQ(dot.exit_code, 1);
  EXPECT_NE(dot.out.find("RzEditSizeLogotip"), std::string::npos) << dot.out;
  for (const char* bad : {"--logo-position middle", "--logo-offset 5", "--logo-transparency 256",
                                 "--logo-rotate -1", "--logo-size 50", "--logo-font-size 13", "--logo-style heavy",
                                 "--logo-colour '#123456'", "--logo-background nothing", "--logo-strip left"}) {
    // The text logo is usable by itself, so exit code 2 comes from the flag under test.
    const test::CommandResult r = Batch(std::string("logo --logo-text T ") + bad + " --for 9x9", true);
    EXPECT_EQ(r.exit_code, 2) << bad << "\n" << r.out;
  }
}

// The leftmost x in row y that holds the logo's exact red, or -1 if the row has none.
int FirstRed(const TBitmap& b, int y) {
  for (int x = 0; x < b.Width(); ++x)
    if (b.GetPixel(x, y) == kRed) return x;
  return -1;
}

TEST(LogoConvert, FriendlyFlagsPlaceTheLogo) {
  Files f;
  const std::string logo = f.Logo(100, 50);
  const test::CommandResult r = Batch(f.Convert() + "--logo " + logo +
                                      " --logo-position bottom-right --logo-offset 10,20 " + f.Source("a", 800, 600));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const TBitmap a = f.Output("a");
  // The offset counts from the bottom-right corner: x = 800 - 100 - 10 = 690 and y = 600 - 50 - 20
  // = 530, so the logo covers rows 530 to 579. Its last row starts one pixel later because the
  // blue key pixel lies at 690.
  EXPECT_EQ(FirstRed(a, 530), 690);
  EXPECT_EQ(FirstRed(a, 579), 691) << "the key pixel is left out";
  EXPECT_EQ(FirstRed(a, 529), -1);
  // The output has the same name as in the first run, hence --overwrite yes. The strip adds the
  // logo's 50 rows below the picture's 600, and X can be at most 800 - 100 = 700.
  const test::CommandResult strip = Batch(f.Convert() + "--overwrite yes --logo " + logo +
                                          " --logo-strip bottom --logo-offset 900,0 " + f.Source("a", 800, 600));
  ASSERT_EQ(strip.exit_code, 0) << strip.out;
  EXPECT_EQ(f.Output("a").Height(), 650);
  EXPECT_EQ(FirstRed(f.Output("a"), 600), 700) << "X lowered to the strip's maximum";
}

TEST(LogoConvert, NoticeAndFailurePerFile) {
  Files f;
  const std::string logo = f.Logo(100, 50);
  // A logo exactly as wide as the picture already gets the notice. The file is still written and
  // the exit code stays 0.
  const test::CommandResult notice = Batch(f.Convert() + "--logo " + logo + " " + f.Source("small", 100, 100));
  EXPECT_EQ(notice.exit_code, 0);
  EXPECT_NE(notice.out.find("logo larger than the image: written without logo"), std::string::npos) << notice.out;
  EXPECT_TRUE(fs::exists(f.out / "small_thumb.bmp"));

  // No reader recognises this logo, so both sources fail and nothing is written, unlike the notice
  // above, which costs just the logo.
  test::WriteFile(f.dir / "text.gif", {'t', 'e', 'x', 't'});
  const test::CommandResult failed = Batch(f.Convert() + "--logo " + Quote((f.dir / "text.gif").string()) + " " +
                                           f.Source("a", 80, 60) + " " + f.Source("b", 80, 60));
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.out.find("Невозможно загрузить файл логотипа!"), std::string::npos) << failed.out;
  EXPECT_FALSE(fs::exists(f.out / "a_thumb.bmp"));
  EXPECT_FALSE(fs::exists(f.out / "b_thumb.bmp"));
}

}  // namespace
}  // namespace ravlo
