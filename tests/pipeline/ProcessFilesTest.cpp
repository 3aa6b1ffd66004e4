/*
 * Runs the batch's file loop against a fake host and checks both what the host was told and the
 * state the batch is left in. A batch test fills the host of a Fixture with source files, options
 * and prepared answers, builds a TBatch on it and calls ProcessFiles, then compares the recorded
 * messages, questions, progress and outcomes. Callbacks hooked into the host's message processing
 * look into the batch, or stop it, while a file is being worked on. One test drives the loading
 * step alone, and the last two check the number and extension helpers without a batch.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pipeline/Batch.h"
#include "pipeline/FakeHost.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::FakeHost;
using test::TempDir;

// The host's records pile up over a run, so a test that loops over full runs builds a new Fixture
// for each one. Good and Bad write a source file beside the output folder, not in it, and return
// the path to put into host.files.
struct Fixture {
  TempDir dir;
  FakeHost host;
  Fixture() {
    // EachFilesOutcomeIsTold writes its existing c.jpg through the same folder name, so the two
    // have to stay in step.
    host.destination = (dir / "out").string();
    std::filesystem::create_directory(host.destination);
    host.options.RzNoChSize = true;
  }
  // A small picture that loads (a PPM, which the general reader recognises by content) and one that
  // does not (text named .jpg).
  std::string Good(const std::string& name) {
    auto p = dir / (name + ".tga");
    // The header gives 2 x 1 pixels with a maximum of 255, so 2 * 3 = 6 bytes follow: one red
    // pixel and one blue.
    test::WriteFile(p, {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0, 0, 0, 255});
    return p.string();
  }
  std::string Bad(const std::string& name) {
    auto p = dir / (name + ".jpg");
    test::WriteFile(p, {'t', 'e', 'x', 't'});
    return p.string();
  }
};

TEST(ProcessFiles, OneUnloadableFileEndsWithoutAQuestion) {
  Fixture f;
  f.host.files = {f.Bad("a")};
  TBatch batch(f.host);
  batch.ProcessFiles();
  ASSERT_EQ(f.host.messages.size(), 1u);
  EXPECT_EQ(f.host.messages[0], "Невозможно загрузить файл " + f.host.files[0] + "!");
  EXPECT_TRUE(f.host.questions.empty());
  // Progress falls back to 0 after a failed file too.
  EXPECT_EQ(f.host.progress.back(), 0);
  EXPECT_FALSE(batch.WorkBitmap);
}

// The window's message stays the same for every load failure; the reader's reason is kept beside it.
TEST(ProcessFiles, ALoadFailureKeepsTheReadersReason) {
  // LoadSourceImage is called directly here, so the test itself sets the file name and extension
  // that the step works from.
  Fixture f;
  struct Case { std::string file, reason; };
  const Case cases[] = {
      {f.Bad("text"), "no format recognises this file"},
      {(f.dir / "missing.png").string(), "No such file or directory"},
      {(f.dir / "missing.jpg").string(), "No such file or directory"},
      {[&] {  // a PPM header that promises two pixels and holds one
         auto p = f.dir / "short.bmp";
         // Two pixels need 6 bytes and only 3 follow the header, so the format is recognised and
         // the failure comes from the pixel data.
         test::WriteFile(p, {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0});
         return p.string();
       }(),
       "netpbm: pixel data cut short"},
  };
  for (const Case& c : cases) {
    // One host serves all the cases, and the check below expects exactly one message, so the
    // earlier ones have to go.
    f.host.messages.clear();
    TBatch batch(f.host);
    batch.SourceFileName = c.file;
    batch.SourceExt = ExtensionOf(c.file);
    batch.LoadSourceImage();
    EXPECT_TRUE(batch.LoadFailed) << c.file;
    EXPECT_EQ(batch.FailReason, c.reason) << c.file;
    EXPECT_EQ(f.host.messages, std::vector<std::string>{"Невозможно загрузить файл " + c.file + "!"});
  }
}

TEST(ProcessFiles, TheLoadQuestionDecidesWhetherTheBatchGoesOn) {
  for (bool yes : {true, false}) {
    Fixture f;
    f.host.files = {f.Good("a"), f.Bad("b"), f.Good("c")};
    f.host.yes_no_answers = {yes};
    TBatch batch(f.host);
    batch.ProcessFiles();
    ASSERT_EQ(f.host.questions.size(), 1u);
    // Progress is the file's position times 100 divided by the file count, rounded down: 100 / 3 =
    // 33, 200 / 3 = 66, 300 / 3 = 100. After a No the third file is not begun, so the list ends
    // with the 0 that follows 66.
    EXPECT_EQ(f.host.questions[0], "Продолжить обработку других файлов?");
    // Progress during each file, and 0 after each.
    std::vector<int> want = yes ? std::vector<int>{33, 0, 66, 0, 100, 0} : std::vector<int>{33, 0, 66, 0};
    EXPECT_EQ(f.host.progress, want);
    EXPECT_EQ(batch.SourceFileName, yes ? f.host.files[2] : f.host.files[1]);
  }
}

// The host learns what became of each file, before the question that follows a failed one.
TEST(ProcessFiles, EachFilesOutcomeIsTold) {
  Fixture f;
  f.host.options.RzAddTrumb = false;
  f.host.options.RzNoChName = true;
  f.host.files = {f.Good("a"), f.Bad("b"), f.Good("c")};
  test::WriteFile(f.dir / "out" / "c.jpg", {1});  // kept: the overwrite question is answered No
  // The yes is for the question after b fails; without it the batch would end there and c would
  // have no outcome.
  f.host.yes_no_answers = {true};
  TBatch batch(f.host);
  batch.ProcessFiles();
  using O = FileOutcome;
  ASSERT_EQ(f.host.done.size(), 3u);
  EXPECT_EQ(f.host.started, (std::vector<size_t>{0, 1, 2}));
  // The detail depends on the outcome: the target path for a written or kept file, the reader's
  // reason for a failed load.
  const std::pair<O, std::string> want[] = {{O::Written, f.host.destination + "/a.jpg"},
                                            {O::LoadFailed, "no format recognises this file"},
                                            {O::Kept, f.host.destination + "/c.jpg"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.host.done[i].index, i);
    EXPECT_EQ(f.host.done[i].outcome, want[i].first) << i;
    EXPECT_EQ(f.host.done[i].detail, want[i].second) << i;
  }
}

// Whether the question is asked depends on how many files were chosen, not on how many remain: a
// batch of one ends silently, while here it comes although nothing follows b.
TEST(ProcessFiles, TheLastFileFailingStillAsks) {
  Fixture f;
  f.host.files = {f.Good("a"), f.Bad("b")};
  f.host.yes_no_answers = {true};
  TBatch batch(f.host);
  batch.ProcessFiles();
  EXPECT_EQ(f.host.questions.size(), 1u);
}

TEST(ProcessFiles, StopDuringTheSecondFileEndsBeforeTheThird) {
  Fixture f;
  for (int i = 0; i < 5; ++i) f.host.files.push_back(f.Good("f" + std::to_string(i)));
  TBatch batch(f.host);
  int calls = 0;
  // The hook captures the batch, so it is set after the batch is built but before it runs. The
  // name is tested first, so calls counts only the second file's turns, and the stop is requested
  // on the second of them.
  f.host.on_process_messages = [&] {
    if (batch.SourceFileName == f.host.files[1] && ++calls == 2) batch.RequestStop();
  };
  batch.ProcessFiles();
  EXPECT_EQ(batch.SourceFileName, f.host.files[1]);
  // The stop does not cut off the progress of the file in hand: with five files the second still
  // reports 2 * 100 / 5 = 40 and then 0.
  EXPECT_EQ(f.host.progress, (std::vector<int>{20, 0, 40, 0}));
}

TEST(ProcessFiles, RunningNumbers) {
  struct Case {
    const char* rule;
    std::string start, step;
    std::vector<int> want;
  };
  // The step text counts the numbers left out between two files, so a step of 2 advances by 3: 5,
  // then 5 + 2 + 1 = 8, then 11. The number rule starts at 1 with empty texts, and the thumb rule
  // stays at 1 for every file.
  const Case cases[] = {
      {"number", "", "", {1, 2, 3}},
      {"from", "7", "", {7, 8, 9}},
      {"from", "-2", "", {-2, -1, 0}},
      {"step", "5", "2", {5, 8, 11}},
      {"thumb", "", "", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.files = {f.Good("a"), f.Good("b"), f.Good("c")};
    Options& o = f.host.options;
    o.RzAddTrumb = false;
    o.RzChPorNumber = std::string(c.rule) == "number";
    o.RzWithCifry = std::string(c.rule) == "from";
    o.RzWithCifryCherez = std::string(c.rule) == "step";
    o.RzAddTrumb = std::string(c.rule) == "thumb";
    // The same start text goes into both edits, so one table column serves the from rule and the
    // step rule.
    o.RzEditStartCifry = o.RzEditStartCyfryCherez = c.start;
    o.RzEditCherez = c.step;
    std::vector<int> seen;
    TBatch batch(f.host);
    f.host.on_process_messages = [&] {
      // Takes one number per file, at the first turn with a picture present. After k samples the
      // last sampled file is files[k - 1], so a different current name means a new file. The empty
      // test must come first, because size() - 1 would wrap round on an empty list.
      if (batch.WorkBitmap && (seen.empty() || batch.SourceFileName != f.host.files[seen.size() - 1]))
        seen.push_back(batch.SeqNumber);
    };
    batch.ProcessFiles();
    EXPECT_EQ(seen, c.want) << c.rule;
  }
}

TEST(ProcessFiles, AFailedFileUsesUpItsNumber) {
  Fixture f;
  f.host.files = {f.Good("a"), f.Bad("b"), f.Good("c")};
  f.host.options.RzAddTrumb = false;
  f.host.options.RzChPorNumber = true;
  f.host.yes_no_answers = {true};
  TBatch batch(f.host);
  batch.ProcessFiles();
  EXPECT_EQ(batch.SeqNumber, 4);  // 1, 2 (failed), 3, then the advance after the last file
}

TEST(ProcessFiles, NonNumericStartNumberEscapes) {
  Fixture f;
  f.host.files = {f.Good("a")};
  f.host.options.RzWithCifry = true;
  f.host.options.RzEditStartCifry = "1_2";
  TBatch batch(f.host);
  // A bad start number leaves ProcessFiles as an exception, whereas a bad size text in ResizeImage
  // ends up in a flag.
  EXPECT_THROW(batch.ProcessFiles(), ConversionError);
}

TEST(ProcessFiles, StrictIntegerTexts) {
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("+12"), 12);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  // 2147483648 does not fit an int, so the lowest int is written as a subtraction to keep the
  // expected value an int.
  EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
  for (const char* bad : {"", " 1", "2.5", ".", "-", "2147483648", "1e3", "0x10"})
    EXPECT_THROW(StrToInt(bad), ConversionError) << bad;
}

// The result keeps its dot and its letter case. Only the last dot of the file name counts, and a
// dot in a folder name does not.
TEST(ProcessFiles, ExtensionsAsTheBatchTakesThem) {
  EXPECT_EQ(ExtensionOf("/a/b/photo.JpG"), ".JpG");
  EXPECT_EQ(ExtensionOf("/a/b.c/photo"), "");
  EXPECT_EQ(ExtensionOf("/a/archive.tar.gz"), ".gz");
}

}  // namespace
}  // namespace ravlo
