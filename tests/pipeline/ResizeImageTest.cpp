/*
 * Checks how the size options become a target size, and how the batch's resize step applies that
 * size, the chosen filter and the sharpening. The size rules are tested on ComputeTargetSize
 * alone, from options built by SizeRule. For the whole step, Step places an image straight into a
 * batch, so nothing is loaded from disk, and ResizeImage then works on WorkBitmap in place.
 * Expected pictures come from calling the resampling and sharpening functions directly, so these
 * tests pin down which function runs, with which arguments and in which order, not the pixel
 * arithmetic itself.
 */
#include <gtest/gtest.h>

#include <random>

#include "pipeline/Batch.h"
#include "pipeline/TargetSize.h"
#include "pixel/Resample.h"
#include "pixel/Sharpen.h"

#include "testkit/TestKit.h"

namespace ravlo {
namespace {

// A host that only answers the options; the resize step asks nothing else.
class OptionsHost : public BatchHost {
 public:
  Options options;
  // Hands out a reference to the live options. Step fills them in after its batch is built, and
  // the zero-size case changes them later still, so the resize step has to ask for them when it
  // runs.
  const Options& GetOptions() override { return options; }
  std::vector<std::string> ChosenFiles() override { return {}; }
  std::string DestinationFolder() override { return ""; }
  // ADD_FAILURE fails the test without stopping it, so the failure cases below also check that the
  // step stays silent.
  void ShowMessage(const std::string&) override { ADD_FAILURE() << "the resize step shows no message"; }
  bool AskYesNo(const std::string&) override { return false; }
  bool AskReplace(const std::string&) override { return false; }
  void ShowLogoSizeNotice() override {}
  void SetProgress(int) override {}
  void ProcessMessages() override {}
};

enum Rule { kPix, kProc, kSm, kMm, kPol };
// Turns on exactly one size rule and puts the text into that rule's own edit. The conditional
// chain yields the chosen field itself, which is why it can be assigned to; kPol falls through to
// RzEditWith and is the rule that also needs a height.
Options SizeRule(Rule rule, const std::string& text, const std::string& height = "") {
  Options o;
  o.RzChSizePix = rule == kPix;
  o.RzChSizeProc = rule == kProc;
  o.RzChSizeSm = rule == kSm;
  o.RzChSizeMm = rule == kMm;
  o.RzChSizePol = rule == kPol;
  (rule == kPix ? o.RzEditPix : rule == kProc ? o.RzEditProc : rule == kSm ? o.RzEditSm : rule == kMm ? o.RzEditMm : o.RzEditWith) = text;
  o.RzEditHight = height;
  return o;
}

TEST(TargetSize, Rules) {
  struct Case { Options options; int w, h; TargetSize expected; };
  Options ico = SizeRule(kPol, "200", "300");
  // The ICO page overrides the size rule: 200 x 300 is asked for and 32 x 32 comes out.
  ico.FormatPage = kPageIco;
  // With kPix the number is the new longer side and the other side follows in proportion: for 600
  // x 400 and 200, 400 * 200 / 600 = 133.3 gives 133.
  const Case cases[] = {
      {SizeRule(kPix, "200"), 600, 400, {200, 133}},
      {SizeRule(kPix, "200"), 100, 50, {200, 100}},    // enlarged
      {SizeRule(kPix, "200"), 400, 600, {133, 200}},   // portrait: the height is the longer side
      {SizeRule(kProc, "50"), 200, 101, {100, 50}},    // 50.5 rounds to the even 50
      {SizeRule(kProc, "20"), 601, 401, {120, 80}},    // T = 12020 div 100
      {SizeRule(kProc, "0"), 601, 401, {0, 0}},
      {SizeRule(kSm, "10"), 1000, 500, {284, 142}},
      {SizeRule(kMm, "100"), 1000, 500, {284, 142}},
      {SizeRule(kPol, "200", "200"), 600, 400, {200, 200}},  // proportions not kept
      {ico, 600, 400, {32, 32}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeTargetSize(c.options, c.w, c.h), c.expected)
        << c.w << "x" << c.h << " -> " << c.expected.width << "x" << c.expected.height;
  }
  // Here the conversion error reaches the caller; ResizeImage turns the same error into
  // ResizeFailed.
  for (const char* bad : {"", " 20", "2.5", ".", "abc"}) {
    EXPECT_THROW(ComputeTargetSize(SizeRule(kPix, bad), 600, 400), ConversionError) << bad;
  }
}

using test::RandomBitmap;

// Joins the rows in order of y into one block of bytes for comparison. Width, height and pixel
// format are not part of the result, so the format is checked separately where it matters.
std::vector<uint8_t> Pixels(const TBitmap& b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y)
    out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + RowStride(b.Width(), b.GetPixelFormat()));
  return out;
}

// The batch is initialised from host, so host must be declared first. The image is taken by value:
// a test can pass the same source again and again, or move one in.
struct Step {
  OptionsHost host;
  TBatch batch{host};
  explicit Step(const Options& o, TBitmap image) {
    host.options = o;
    batch.WorkBitmap = std::make_unique<TBitmap>(std::move(image));
  }
};

TEST(ResizeImage, FiltersStretchAndSharpening) {
  const TBitmap src = RandomBitmap(60, 40, 1);
  for (int filter = 0; filter < 7; ++filter) {
    Options o = SizeRule(kPix, "30");
    o.RzComboBoxFilter = filter;
    Step step(o, src);
    step.batch.ResizeImage();
    // StretchResample changes the bitmap it is given, so each filter starts from a fresh copy of
    // the source. The longer side of 60 x 40 set to 30 gives the 30 x 20 used here.
    TBitmap expected = src;
    StretchResample(30, 20, filter, 0, expected);
    EXPECT_FALSE(step.batch.ResizeFailed);
    EXPECT_EQ(Pixels(*step.batch.WorkBitmap), Pixels(expected)) << filter;
  }
  // "Без фильтра", and the list with nothing chosen, stretch to the nearest pixels and keep the layout.
  TBitmap indexed = src;
  indexed.SetPixelFormat(PixelFormat::pf8bit);
  for (int filter : {7, -1}) {
    // 60 x 40 to 45 x 17 is out of proportion on purpose, so a side worked out from the other
    // would show up.
    Options o = SizeRule(kPol, "45", "17");
    o.RzComboBoxFilter = filter;
    Step step(o, indexed);
    step.batch.ResizeImage();
    EXPECT_FALSE(step.batch.ResizeFailed);
    EXPECT_EQ(step.batch.WorkBitmap->GetPixelFormat(), PixelFormat::pf8bit);
    EXPECT_EQ(Pixels(*step.batch.WorkBitmap), Pixels(StretchNearest(indexed, 45, 17)));
  }
  // Slider position 11 sharpens with alpha 2 after the resize.
  Options o = SizeRule(kProc, "50");
  o.RzComboBoxFilter = 1;
  o.RzChet = 11;
  Step step(o, src);
  step.batch.ResizeImage();
  // The order matters: sharpening works on the 30 x 20 result, and sharpening before shrinking
  // would give different pixels.
  TBitmap resized = src, sharpened;
  StretchResample(30, 20, 1, 0, resized);
  SharpenBitmap(resized, sharpened, 2.0f);
  EXPECT_FALSE(step.batch.ResizeFailed);
  EXPECT_EQ(Pixels(*step.batch.WorkBitmap), Pixels(sharpened));
}

TEST(ResizeImage, FailuresOnlySetTheFlag) {
  struct Case { const char* what; Options options; TBitmap image; };
  Options empty_edit = SizeRule(kPix, "");
  Options bad_number = SizeRule(kMm, "2.5");
  Options bad_filter = SizeRule(kPix, "20");
  // 9 is outside the resampling filters 0 to 6 and is neither of the plain-stretch values 7 and
  // -1.
  bad_filter.RzComboBoxFilter = 9;
  // 8 x 8 with a longer side of 2 becomes 2 x 2, so the resize itself can succeed and it is the
  // sharpening that fails.
  Options too_small_to_sharpen = SizeRule(kPix, "2");
  too_small_to_sharpen.RzChet = 2;
  Options too_strong = SizeRule(kPix, "20");
  too_strong.RzChet = 60;
  // "-5" is a valid integer text, so this case gets past the conversion and fails on the size
  // instead.
  Options negative = SizeRule(kPol, "-5", "20");
  Case cases[] = {
      {"empty edit", empty_edit, RandomBitmap(8, 8, 2)},
      {"non-numeric edit", bad_number, RandomBitmap(8, 8, 2)},
      {"no such filter", bad_filter, RandomBitmap(8, 8, 2)},
      {"below 3x3 for sharpening", too_small_to_sharpen, RandomBitmap(8, 8, 2)},
      {"alpha beyond 6", too_strong, RandomBitmap(8, 8, 2)},
      {"negative size", negative, RandomBitmap(8, 8, 2)},
      {"empty image", SizeRule(kPix, "20"), TBitmap()},
  };
  // The reference is not const because each image is moved out of the table, so a case can be used
  // only once.
  for (Case& c : cases) {
    Step step(c.options, std::move(c.image));
    step.batch.ResizeImage();
    EXPECT_TRUE(step.batch.ResizeFailed) << c.what;
  }
  // A size that rounds to 0 leaves an empty image, which is not a failure by itself.
  Step zero(SizeRule(kProc, "0"), RandomBitmap(8, 8, 3));
  zero.host.options.RzComboBoxFilter = 5;
  zero.batch.ResizeImage();
  EXPECT_FALSE(zero.batch.ResizeFailed);
  EXPECT_TRUE(zero.batch.WorkBitmap->Empty());
}

}  // namespace
}  // namespace ravlo
