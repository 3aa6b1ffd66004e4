// ravlo-batch convert over long lists: files from a list, shards that together write what one run writes,
// the JSON report, names renamed on a clash and pictures that are never enlarged.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "encoders/Writers.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

test::CommandResult Batch(const std::string& args) {
  return test::Run(Quote(test::BatchExe()) + " " + args, true);
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> all;
  for (const auto& e : fs::directory_iterator(dir)) all[e.path().filename().string()] = test::ReadFile(e.path());
  return all;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Lists, ShardsTogetherWriteWhatOneRunWrites) {
  test::TempDir dir;
  std::string list, list0;
  for (int i = 0; i < 7; ++i) {
    const fs::path f = dir / ("s" + std::to_string(i) + ".bmp");
    test::WriteFile(f, EncodeBmp(test::RandomBitmap(20 + i, 10 + i, static_cast<uint32_t>(i))));
    list += f.string() + "\n";
    list0 += f.string() + '\0';
  }
  test::WriteFile(dir / "list.txt", std::vector<uint8_t>(list.begin(), list.end()));
  test::WriteFile(dir / "list0", std::vector<uint8_t>(list0.begin(), list0.end()));
  fs::create_directory(dir / "whole");
  fs::create_directory(dir / "shards");
  const std::string common = " --format png --name number:100:1 --size 8 ";
  const test::CommandResult whole =
      Batch("convert" + common + "--out " + Quote((dir / "whole").string()) + " --files-from " +
            Quote((dir / "list.txt").string()));
  ASSERT_EQ(whole.exit_code, 0) << whole.out;
  const std::string report = (dir / "report.jsonl").string();
  for (int k = 1; k <= 3; ++k) {
    // The list from standard input, NUL-separated, for one shard.
    const test::CommandResult r = test::Run(
        "(cat " + Quote((dir / "list0").string()) + " | " + Quote(test::BatchExe()) + " convert" + common + "--out " +
            Quote((dir / "shards").string()) + " --files-from - --null --shard " + std::to_string(k) + "/3 --report " +
            Quote(report) + ")",
        true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  const auto expected = Contents(dir / "whole");
  EXPECT_EQ(expected.size(), 7u);
  EXPECT_TRUE(expected.count("100.png") && expected.count("112.png"));  // every second number
  EXPECT_EQ(Contents(dir / "shards"), expected);

  // The report covers every file once, each line an object with its outcome.
  const std::vector<uint8_t> bytes = test::ReadFile(report);
  const std::vector<std::string> lines = Lines(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(lines.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    const std::string source = "\"source\":\"" + (dir / ("s" + std::to_string(i) + ".bmp")).string() + "\"";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(source) != std::string::npos; }), 1)
        << source;
  }
  for (const std::string& l : lines) {
    EXPECT_EQ(l.front(), '{');
    EXPECT_EQ(l.back(), '}');
    EXPECT_NE(l.find("\"status\":\"written\""), std::string::npos) << l;
    EXPECT_NE(l.find("\"output_size\":{\"width\":8,"), std::string::npos) << l;
  }
}

// A tree with nested folders, a link back up (a loop if followed), a link out of the tree and a file that is
// no picture: the pictures are numbered in the walk's order and written in the same tree below the output.
TEST(Lists, RecursiveKeepsTheTree) {
  test::TempDir dir;
  const fs::path src = dir / "src";
  fs::create_directories(src / "a" / "b");
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "out");
  test::WriteFile(src / "top.bmp", EncodeBmp(test::Solid(4, 4, MakeColor(1, 1, 1))));
  test::WriteFile(src / "a" / "mid.bmp", EncodeBmp(test::Solid(4, 4, MakeColor(2, 2, 2))));
  test::WriteFile(src / "a" / "b" / "deep.bmp", EncodeBmp(test::Solid(4, 4, MakeColor(3, 3, 3))));
  test::WriteFile(src / "a" / "notes.txt", {'h', 'i'});
  test::WriteFile(dir / "elsewhere" / "out.bmp", EncodeBmp(test::Solid(4, 4, MakeColor(4, 4, 4))));
  fs::create_directory_symlink(src, src / "a" / "b" / "loop");
  fs::create_directory_symlink(dir / "elsewhere", src / "away");
  const test::CommandResult r = Batch("convert --recursive --format png --size keep --name number --out " +
                                      Quote((dir / "out").string()) + " " + Quote(src.string()));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("ignored  " + (src / "a" / "notes.txt").string()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 written, 0 skipped, 0 failed"), std::string::npos) << r.out;
  // Depth first, by name: a/b/deep, a/mid, top.
  EXPECT_TRUE(fs::exists(dir / "out" / "a" / "b" / "1.png"));
  EXPECT_TRUE(fs::exists(dir / "out" / "a" / "2.png"));
  EXPECT_TRUE(fs::exists(dir / "out" / "3.png"));
  EXPECT_FALSE(fs::exists(dir / "out" / "away"));
  EXPECT_FALSE(fs::exists(dir / "out" / "a" / "b" / "loop"));
}

// A run that ended half-way (here: only its first shard ran) is resumed by running the whole list again
// with --overwrite no: what was written is kept, the rest is written, and the report's lines stay whole.
TEST(Lists, AnEndedRunResumes) {
  test::TempDir dir;
  fs::create_directories(dir / "out");
  std::string list;
  for (int i = 0; i < 4; ++i) {
    const fs::path f = dir / ("r" + std::to_string(i) + ".bmp");
    test::WriteFile(f, EncodeBmp(test::RandomBitmap(12, 9, static_cast<uint32_t>(40 + i))));
    list += f.string() + "\n";
  }
  test::WriteFile(dir / "list", std::vector<uint8_t>(list.begin(), list.end()));
  const std::string run = "convert --format png --overwrite no --out " + Quote((dir / "out").string()) +
                          " --files-from " + Quote((dir / "list").string()) + " --report " +
                          Quote((dir / "r.jsonl").string());
  ASSERT_EQ(Batch(run + " --shard 1/2").exit_code, 0);
  const test::CommandResult resumed = Batch(run);
  EXPECT_EQ(resumed.exit_code, 1) << resumed.out;  // the two kept files count as skipped
  EXPECT_NE(resumed.out.find("2 written, 2 skipped, 0 failed"), std::string::npos) << resumed.out;
  EXPECT_EQ(Contents(dir / "out").size(), 4u);
  const std::vector<uint8_t> bytes = test::ReadFile(dir / "r.jsonl");
  const std::vector<std::string> lines = Lines(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(lines.size(), 6u);  // two from the first run, four from the second
  int written = 0, skipped = 0;
  for (const std::string& l : lines) {
    EXPECT_TRUE(l.front() == '{' && l.back() == '}') << l;
    written += l.find("\"status\":\"written\"") != std::string::npos;
    skipped += l.find("\"status\":\"skipped\"") != std::string::npos;
  }
  EXPECT_EQ(written, 4);
  EXPECT_EQ(skipped, 2);
}

TEST(Lists, BadListsAndShardsAreBadUsage) {
  test::TempDir dir;
  for (const char* args : {"--files-from /no/such/list", "--shard 0/3", "--shard 4/3", "--shard 1/", "--shard x/2",
                           "--null x.bmp", "--files-from - --overwrite ask"}) {
    const test::CommandResult r = Batch(std::string("convert --out ") + Quote(dir.path().string()) + " " + args);
    EXPECT_EQ(r.exit_code, 2) << args << "\n" << r.out;
  }
}

TEST(Lists, ClashesAreRenamedAndNeverReplaced) {
  test::TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::create_directories(dir / "out");
  test::WriteFile(dir / "a" / "x.bmp", EncodeBmp(test::Solid(9, 9, MakeColor(255, 0, 0))));
  test::WriteFile(dir / "b" / "x.bmp", EncodeBmp(test::Solid(9, 9, MakeColor(0, 255, 0))));
  test::WriteFile(dir / "out" / "x_thumb.bmp", {'o', 'l', 'd'});
  const test::CommandResult r =
      Batch("convert --format bmp --size keep --overwrite rename --jobs 2 --out " + Quote((dir / "out").string()) + " " +
            Quote((dir / "a" / "x.bmp").string()) + " " + Quote((dir / "b" / "x.bmp").string()));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(test::ReadFile(dir / "out" / "x_thumb.bmp"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // In the order of the list, whichever worker loaded its file first.
  EXPECT_EQ(test::DecodeWithImageMagick(dir / "out" / "x_thumb (2).bmp").pixels,
            test::DecodeWithImageMagick(dir / "a" / "x.bmp").pixels);
  EXPECT_EQ(test::DecodeWithImageMagick(dir / "out" / "x_thumb (3).bmp").pixels,
            test::DecodeWithImageMagick(dir / "b" / "x.bmp").pixels);
  EXPECT_NE(r.out.find("-> " + (dir / "out" / "x_thumb (3).bmp").string()), std::string::npos) << r.out;
}

TEST(Lists, NoEnlargeKeepsSmallPicturesAsTheyAre) {
  test::TempDir dir;
  fs::create_directories(dir / "out");
  test::WriteFile(dir / "small.bmp", EncodeBmp(test::RandomBitmap(100, 80, 3)));
  test::WriteFile(dir / "large.bmp", EncodeBmp(test::RandomBitmap(400, 300, 4)));
  const test::CommandResult r =
      Batch("convert --format bmp --size 200 --filter bell --no-enlarge --out " + Quote((dir / "out").string()) + " " +
            Quote((dir / "small.bmp").string()) + " " + Quote((dir / "large.bmp").string()));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Not stretched at all: even the soft filter leaves the small picture's pixels as they were.
  EXPECT_EQ(test::DecodeWithImageMagick(dir / "out" / "small_thumb.bmp").pixels,
            test::DecodeWithImageMagick(dir / "small.bmp").pixels);
  EXPECT_EQ(Batch("inspect " + Quote((dir / "out" / "large_thumb.bmp").string())).out, "200x150 24\n");
}

}  // namespace
}  // namespace ravlo
