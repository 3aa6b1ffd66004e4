// The batch's logo steps: when they run, how a logo failure ends the batch, the sliders kept for later
// files, and the preview's variants.
#include <gtest/gtest.h>

#include <filesystem>

#include "encoders/Writers.h"
#include "pipeline/Batch.h"
#include "pipeline/FakeHost.h"
#include "readers/CopyRule.h"
#include "readers/Registry.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::FakeHost;
using test::Solid;
using test::TempDir;

// Pictures are plain grey and logos red, so a red pixel in an output can only come from a logo.
constexpr TColor kGrey = MakeColor(0x40, 0x40, 0x40);
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);

// A batch reads the host's files and options anew at each call and writes some results back into
// it, so tests may change both between calls and inspect them afterwards.
struct Fixture {
  TempDir dir;
  FakeHost host;
  Fixture() {
    host.destination = (dir / "out").string();
    std::filesystem::create_directory(host.destination);
    // The rows and columns probed below are source coordinates, so the output must keep the
    // source's size; BMP keeps colours exact, which the comparison with kRed needs.
    host.options.RzNoChSize = true;
    host.options.FormatPage = kPageBmp;
    host.options.RzCheckBoxLogotip = true;
    // Page 0 stamps the picture in LogoFile; tests that want the text logo switch to page 1.
    host.options.LogoPage = 0;
  }
  std::string Source(const std::string& name, int w, int h) {
    const auto p = dir / (name + ".bmp");
    test::WriteFile(p, EncodeBmp(Solid(w, h, kGrey)));
    return p.string();
  }
  // A red logo keyed by its blue bottom-left pixel.
  std::string Logo(int w, int h, const std::string& name = "logo.bmp") {
    TBitmap b = Solid(w, h, kRed);
    // Row 0 is the top, so h - 1 is the bottom row. Its first pixel is not red, which is why tests
    // looking for the logo's left edge probe a row above the bottom one.
    b.SetPixel(0, h - 1, kBlue);
    const auto p = dir / name;
    test::WriteFile(p, EncodeBmp(b));
    return p.string();
  }
  TBitmap Output(const std::string& name) {
    return CopyToBitmap(LoadFirstImage(host.destination + "/" + name + "_thumb.bmp"));
  }
  bool Written(const std::string& name) {
    return std::filesystem::exists(host.destination + "/" + name + "_thumb.bmp");
  }
};

// Returns the logo's left edge in row y, or -1 when that row has no exactly red pixel, so the same
// call also tests that no logo was stamped there.
int FirstRedColumn(const TBitmap& b, int y) {
  for (int x = 0; x < b.Width(); ++x)
    if (b.GetPixel(x, y) == kRed) return x;
  return -1;
}

// The maximum is half the room beside the logo: (800 - 700) / 2 = 50 for a and (1600 - 700) / 2 =
// 450 for b. The slider's 300 is lowered to 50 for a and does not return to 300 for b, although b
// has room for it.
TEST(LogoBatch, LoweredSliderStaysForLaterFiles) {
  Fixture f;
  f.host.files = {f.Source("a", 800, 600), f.Source("b", 1600, 600)};
  f.host.options.LogoFile = f.Logo(700, 50);
  f.host.options.RzTrackBarLogX = 300;
  TBatch batch(f.host);
  batch.ProcessFiles();
  EXPECT_EQ(f.host.options.RzTrackBarLogX, 50);
  EXPECT_EQ(f.host.max_x, 450) << "the second image's maximum";
  // The logo covers the bottom 50 rows, 550 to 599, so row 560 crosses it.
  EXPECT_EQ(FirstRedColumn(f.Output("a"), 560), 50);
  EXPECT_EQ(FirstRedColumn(f.Output("b"), 560), 50);
}

// A logo exactly as wide as the image already counts as too large. The check box silences the
// notice but does not bring the logo back.
TEST(LogoBatch, TooLargeLogoGivesTheNoticeAndTheFileIsWritten) {
  for (bool box : {false, true}) {
    Fixture f;
    f.host.files = {f.Source("a", 800, 600)};
    f.host.options.LogoFile = f.Logo(800, 50);
    f.host.options.RzCheckBoxWarningLog = box;
    TBatch batch(f.host);
    batch.ProcessFiles();
    EXPECT_EQ(f.host.logo_notices, box ? 0 : 1);
    ASSERT_TRUE(f.Written("a"));
    EXPECT_EQ(FirstRedColumn(f.Output("a"), 599), -1);
  }
}

// A logo that does not depend on the image is read once a batch; every file still gets its own fit test and
// notice, and a logo file written anew is read anew.
TEST(LogoBatch, LogoReadOnceStillFitsEachFileAndFollowsItsFile) {
  Fixture f;
  // The 50x20 logo fits a and c but not the 40x40 b, so one notice is expected, and c shows that a
  // misfit does not drop the logo for later files.
  f.host.files = {f.Source("a", 100, 100), f.Source("b", 40, 40), f.Source("c", 100, 100)};
  f.host.options.LogoFile = f.Logo(50, 20);
  TBatch batch(f.host);
  batch.ProcessFiles();
  EXPECT_EQ(f.host.logo_notices, 1);
  EXPECT_EQ(FirstRedColumn(f.Output("a"), 85), 0);
  EXPECT_EQ(FirstRedColumn(f.Output("b"), 35), -1);
  EXPECT_EQ(FirstRedColumn(f.Output("c"), 85), 0);
  f.Logo(30, 10);  // the same name, a logo that fits b
  // The same batch object runs again, so a logo remembered from the first run could be reused
  // here. The notice count carries on, and a value still at 1 means d caused none.
  f.host.files = {f.Source("d", 40, 40)};
  batch.ProcessFiles();
  EXPECT_EQ(f.host.logo_notices, 1);
  EXPECT_EQ(FirstRedColumn(f.Output("d"), 35), 0);
}

// This failure is reported by LogoFailed and a single message, not by an exception. No question is
// asked, and b is not tried.
TEST(LogoBatch, UnloadableLogoEndsTheBatchAfterThatFileUnwritten) {
  Fixture f;
  f.host.files = {f.Source("a", 80, 60), f.Source("b", 80, 60)};
  f.host.options.LogoFile = (f.dir / "logo.gif").string();
  test::WriteFile(f.host.options.LogoFile, {'t', 'e', 'x', 't'});
  TBatch batch(f.host);
  batch.ProcessFiles();
  EXPECT_TRUE(batch.LogoFailed);
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Невозможно загрузить файл логотипа!"});
  EXPECT_TRUE(f.host.questions.empty());
  EXPECT_FALSE(f.Written("a"));
  EXPECT_FALSE(f.Written("b"));
}

// Unlike an unloadable logo, a logo that cannot be scaled leaves ProcessFiles as a
// WholeBatchError. Both bad percentages must name their option in the text; the third case has a
// valid 50, so there the picture itself is at fault.
TEST(LogoBatch, UnscalableLogoEndsTheBatchWithItsReason) {
  struct Case {
    std::string percent;
    bool empty_logo;
    std::string reason;
  };
  for (const Case& c : {Case{"5.", false, "RzEditSizeLogotip"}, Case{".", false, "RzEditSizeLogotip"},
                        Case{"50", true, "logo picture is empty"}}) {
    SCOPED_TRACE(c.percent);
    Fixture f;
    f.host.files = {f.Source("a", 80, 60), f.Source("b", 80, 60)};
    f.host.options.LogoFile = f.Logo(10, 10);
    if (c.empty_logo) {
      FileBytes cut = test::ReadFile(f.host.options.LogoFile);
      cut.resize(40);  // a BMP header without its picture: recognised, unreadable
      test::WriteFile(f.host.options.LogoFile, cut);
    }
    f.host.options.RzRadioButtonNoSizeLogotip = false;
    f.host.options.RzRadioButtonSizeLogotip = true;
    f.host.options.RzEditSizeLogotip = c.percent;
    TBatch batch(f.host);
    try {
      batch.ProcessFiles();
      // ADD_FAILURE does not leave the test, so the checks after the catch still run.
      ADD_FAILURE() << "the batch went on";
    } catch (const WholeBatchError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_FALSE(f.Written("a"));
    EXPECT_FALSE(f.Written("b"));
    // The half-finished picture must not stay behind in the batch after the exception.
    EXPECT_FALSE(batch.WorkBitmap);
  }
}

TEST(LogoBatch, LogoFileTestNeverThrows) {
  // A name the system refuses and a folder are no logo file: the picture is written without a logo.
  Fixture f;
  f.host.files = {f.Source("a", 80, 60)};
  // The first name is far beyond the usual 255-byte limit, so even asking about it is an error;
  // the second exists but is not a regular file.
  for (const std::string& name : {std::string(5000, 'x') + ".bmp", f.dir.path().string()}) {
    f.host.options.LogoFile = name;
    TBatch batch(f.host);
    batch.ProcessFiles();
    EXPECT_TRUE(f.Written("a"));
    EXPECT_TRUE(f.host.messages.empty());
    // Without this, the second pass could find the first pass's output and succeed without
    // writing.
    std::filesystem::remove(f.host.destination + "/a_thumb.bmp");
  }
}

TEST(LogoBatch, TextLogoOnlyWithText) {
  Fixture f;
  f.host.files = {f.Source("a", 200, 100)};
  f.host.options.LogoPage = 1;
  f.host.options.RzRadioButtonLogVL = true;  // top left
  for (const std::string& text : {std::string(""), std::string("Тест")}) {
    f.host.options.RzEditTextLogotipa = text;
    TBatch batch(f.host);
    batch.ProcessFiles();
    // Row 20 lies near the top, where this position puts the text; red must appear there exactly
    // when the text is not empty.
    EXPECT_EQ(FirstRedColumn(f.Output("a"), 20) >= 0, !text.empty()) << text;
    std::filesystem::remove(f.host.destination + "/a_thumb.bmp");
  }
}

TEST(LogoBatch, PreviewStampsACopyOfTheSource) {
  Fixture f;
  f.host.options.LogoFile = f.Logo(100, 50);
  TBatch batch(f.host);
  // The batch owns the source, and both preview calls build WorkBitmap from it, so it must be set
  // first.
  batch.PreviewSource = std::make_unique<TBitmap>(Solid(800, 600, kGrey));
  f.host.options.RzCheckBoxLogoOutImage = true;
  f.host.options.RzRadioButtonOutImageBottem = false;
  f.host.options.RzRadioButtonOutImageRight = true;
  batch.PreviewImageLogo();
  ASSERT_TRUE(batch.WorkBitmap);
  // The strip on the right adds 50 columns to the 800, fewer than the logo's own 100.
  EXPECT_EQ(batch.WorkBitmap->Width(), 850);
  EXPECT_EQ(batch.PreviewSource->Width(), 800) << "the source is not touched";
  // After a logo failure WorkBitmap keeps what it held.
  test::WriteFile(f.host.options.LogoFile, {'t', 'e', 'x', 't'});
  // A 3x3 picture serves as a marker: a width still 3 after the failed call proves that WorkBitmap
  // was not replaced.
  batch.WorkBitmap = std::make_unique<TBitmap>(Solid(3, 3, kGrey));
  batch.PreviewImageLogo();
  EXPECT_TRUE(batch.LogoFailed);
  EXPECT_EQ(batch.WorkBitmap->Width(), 3);
  f.host.options.LogoPage = 1;
  // LogoFile still holds the unreadable text, so this also shows that the text preview works after
  // a picture logo has failed.
  batch.PreviewTextLogo();
  EXPECT_GT(batch.WorkBitmap->Width(), 800) << "the text logo on the right strip";
  // The next build reuses WorkBitmap's storage: nothing of the wider picture is left.
  f.host.options.RzCheckBoxLogoOutImage = false;
  batch.PreviewTextLogo();
  EXPECT_EQ(batch.WorkBitmap->Width(), 800);
  EXPECT_EQ(batch.WorkBitmap->Height(), 600);
  // The top right corner would show remains of the wider picture or of the text strip.
  EXPECT_EQ(batch.WorkBitmap->GetPixel(799, 0), kGrey);
  EXPECT_EQ(batch.WorkBitmap->GetPixel(0, 0), kGrey);
}

}  // namespace
}  // namespace ravlo
