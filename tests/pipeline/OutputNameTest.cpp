// The name rules, the output path and the running number.
#include <gtest/gtest.h>

#include "pipeline/OutputName.h"

namespace ravlo {
namespace {

// Checks how a batch output file gets its name, its folder and the next running number. WithRule
// turns one of these values into the option flag it stands for, and the tables pass the resulting
// Options to OutputFileName or NextSeqNumber. The extension comes separately, from the page number
// through OutputExtension, and OutputPath joins the finished name to the folder or throws
// BatchError.
enum Rule { kKeep, kThumb, kNumber, kFrom, kFromStep, kWord, kWordNumber };

// RzAddTrumb is cleared before the switch so that only kThumb turns it on. The word goes to a
// different field for each of the two word rules and is ignored by the others.
Options WithRule(Rule rule, const std::string& word = "") {
  Options o;
  o.RzAddTrumb = false;
  switch (rule) {
    case kKeep: o.RzNoChName = true; break;
    case kThumb: o.RzAddTrumb = true; break;
    case kNumber: o.RzChPorNumber = true; break;
    case kFrom: o.RzWithCifry = true; break;
    case kFromStep: o.RzWithCifryCherez = true; break;
    case kWord: o.RzAddWord = true; o.RzEditAddWord = word; break;
    case kWordNumber: o.RzChWordAddNumber = true; o.RzEditAddWordAndCifru = word; break;
  }
  return o;
}

TEST(OutputName, RulesBuildTheNames) {
  struct Case { Rule rule; std::string word, source; int n; int page; std::string name; };
  // Only the last extension of the source is dropped, so archive.tar.png keeps archive.tar. With
  // the word a.b and number 5, kWordNumber loses everything from the dot, the number included,
  // while kWord keeps the dot and gives x_a.b.emf.
  const Case cases[] = {
      {kKeep, "", "/in/photo.png", 7, kPageJpg, "photo.jpg"},
      {kThumb, "", "/in/photo.png", 7, kPageJpg, "photo_thumb.jpg"},
      {kNumber, "", "/in/photo.png", 7, kPageJpg, "7.jpg"},
      {kFrom, "", "/in/photo.png", 7, kPageJpg, "7.jpg"},
      {kFromStep, "", "/in/photo.png", 7, kPageJpg, "7.jpg"},
      {kWord, "sea", "/in/photo.png", 7, kPageJpg, "photo_sea.jpg"},
      {kWordNumber, "sea", "/in/photo.png", 7, kPageJpg, "sea_7.jpg"},
      {kKeep, "", "/in/archive.tar.png", 1, kPagePng, "archive.tar.png"},
      {kThumb, "", "/in/archive.tar.png", 1, kPageJpg, "archive.tar_thumb.jpg"},
      {kKeep, "", "/in/README", 1, kPageBmp, "README.bmp"},
      {kThumb, "", "README", 1, kPageTif, "README_thumb.tif"},
      {kKeep, "", "/in.d/noext", 1, kPageJpeg2000, "noext.jp2"},  // a dot in the folder is no extension
      {kWordNumber, "a.b", "/in/x.png", 5, kPageJpg, "a.jpg"},      // the word's last dot starts an extension
      {kWord, "a.b", "/in/x.png", 5, kPageEmf, "x_a.b.emf"},
      {kFrom, "", "/in/x.png", -5, kPageGif, "-5.gif"},
      {kKeep, "", "/in/Фото.PNG", 1, kPageIco, "Фото.ico"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutputFileName(WithRule(c.rule, c.word), c.source, c.n, OutputExtension(c.page)), c.name)
        << c.source << " rule " << c.rule;
  // With no rule chosen there is no name to build, and the call must throw rather than fall back
  // to the source's name.
  Options none = WithRule(kThumb);
  none.RzAddTrumb = false;
  EXPECT_THROW(OutputFileName(none, "a.png", 1, ".jpg"), BatchError);
}

TEST(OutputName, ExtensionsOfThePages) {
  const char* expected[] = {".jpg", ".bmp", ".png", ".tga", ".ico", ".gif",
                            ".pcx", ".tif", ".emf", ".jp2", ".webp", ".avif"};
  // The table's order is the page numbering, 0 to 11; pages outside it give an empty extension.
  for (int page = 0; page < 12; ++page) EXPECT_EQ(OutputExtension(page), expected[page]);
  EXPECT_EQ(OutputExtension(-1), "");
  EXPECT_EQ(OutputExtension(12), "");
  // ravlo-batch's names of the formats.
  const std::pair<const char*, int> names[] = {{"jpg", kPageJpg},  {"jpeg", kPageJpg}, {"tif", kPageTif},
                                               {"tiff", kPageTif}, {"jp2", kPageJpeg2000},
                                               {"jpeg2000", kPageJpeg2000}, {"ico", kPageIco},
                                               {"webp", kPageWebp}, {"avif", kPageAvif}};
  for (const auto& [name, page] : names) {
    // Asserted first because the next line dereferences the result.
    ASSERT_TRUE(OutputFormatNamed(name)) << name;
    EXPECT_EQ(OutputFormatNamed(name)->page, page) << name;
  }
  for (const char* unknown : {"heic", "WEBP", "JPG", "", "jpe"}) EXPECT_FALSE(OutputFormatNamed(unknown)) << unknown;
}

// A word restored from a settings file is not filtered: a name that would leave the folder is refused.
TEST(OutputName, NamesThatLeaveTheFolderAreRefused) {
  EXPECT_EQ(OutputPath("/out", "a.jpg"), "/out/a.jpg");
  // Starts with two dots but is an ordinary file name; only the exact names "." and ".." are
  // refused.
  EXPECT_EQ(OutputPath("/out", "..jpg"), "/out/..jpg");
  // The length 7 is needed for the last entry: without it the string would stop at the zero byte
  // and become the valid name "a".
  const std::string refused[] = {"../x.jpg", "a/b.jpg", "/etc/x.jpg", "..", ".", "", std::string("a\0b.jpg", 7)};
  for (const std::string& name : refused)
    EXPECT_THROW(OutputPath("/out", name), BatchError) << name;
  EXPECT_THROW(OutputPath("", "a.jpg"), BatchError);
  // The word rule's names reach the check as built.
  EXPECT_THROW(OutputPath("/out", OutputFileName(WithRule(kWordNumber, "../../etc/x"), "a.png", 1, ".jpg")), BatchError);
  // The word rule gives a_/x.jpg here, and its slash must be refused.
  EXPECT_THROW(OutputPath("/out", OutputFileName(WithRule(kWord, "/x"), "a.png", 1, ".jpg")), BatchError);
}

TEST(OutputName, RunningNumberAdvancesByTheRule) {
  struct Case { Rule rule; std::string step; int from; int next; };
  // The step counts the numbers skipped, so the advance is one more: step 2 takes 10 to 13 and
  // step 0 takes it to 11. Rules that put no number in the name leave it unchanged.
  const Case cases[] = {
      {kKeep, "", 1, 1}, {kThumb, "", 1, 1}, {kWord, "", 1, 1},
      {kNumber, "", 1, 2}, {kFrom, "", -5, -4}, {kWordNumber, "", 3, 4},
      {kFromStep, "2", 10, 13}, {kFromStep, "0", 10, 11},
      {kFrom, "", 2147483647, -2147483648},  // wraps as a 32-bit field
  };
  for (const Case& c : cases) {
    Options o = WithRule(c.rule, "w");
    o.RzEditCherez = c.step;
    EXPECT_EQ(NextSeqNumber(o, c.from), c.next) << "rule " << c.rule;
  }
  Options bad = WithRule(kFromStep);
  // The step must be a whole number; a fraction throws instead of being rounded.
  bad.RzEditCherez = "2.5";
  EXPECT_THROW(NextSeqNumber(bad, 1), ConversionError);
}

}  // namespace
}  // namespace ravlo
