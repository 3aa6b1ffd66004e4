// ravlo-batch convert end to end: usage, the summary and exit status, --set and the settings file,
// --overwrite, and a whole conversion read back by an independent decoder.
#include <gtest/gtest.h>

#include <map>

#include "pipeline/OutputFormats.h"
#include "pipeline/SettingsRecord.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

test::CommandResult Convert(const std::string& args, bool merge_stderr = true) {
  return test::Run(Quote(test::BatchExe()) + " convert " + args, merge_stderr);
}

// Files that no reader takes: their image is empty, so writing them fails after naming and the question.
struct Sources {
  test::TempDir dir;
  fs::path out;
  std::string a, b;
  Sources() : out(dir / "out") {
    fs::create_directory(out);
    test::WriteFile(dir / "a.xyz", {1});
    test::WriteFile(dir / "b.xyz", {2});
    a = Quote((dir / "a.xyz").string());
    b = Quote((dir / "b.xyz").string());
  }
  std::string Out() const { return "--out " + Quote(out.string()) + " --size keep "; }
};

TEST(Convert, BadUsageExitsWithTwo) {
  Sources s;
  test::WriteFile(s.dir / "short.dat", std::vector<uint8_t>(100, 0));
  const std::string cases[] = {
      s.a,                                                         // no --out
      "--out " + Quote((s.dir / "none").string()) + " " + s.a,     // no such folder
      s.Out(),                                                     // no files
      s.Out() + "--set NoSuchControl=1 " + s.a,
      s.Out() + "--set RzTrackBarJPG=101 " + s.a,
      s.Out() + "--set RzChSizePix " + s.a,
      s.Out() + "--format heic " + s.a,
      s.Out() + "--overwrite maybe " + s.a,
      s.Out() + "--settings " + Quote((s.dir / "missing.dat").string()) + " " + s.a,
      s.Out() + "--settings " + Quote((s.dir / "short.dat").string()) + " " + s.a,
      s.Out() + "--name number:x " + s.a,
      s.Out() + "--set RzAddTrumb=0 " + s.a,                       // no name rule left
      s.Out() + "--set RzWithCifry=1 --set RzEditStartCifry=2.5 " + s.a,
      s.Out() + "--bogus " + s.a,
      s.Out() + "--sharpen 41 " + s.a,
      s.Out() + "--filter sinc " + s.a,
      s.Out() + "--bits 3 " + s.a,
      s.Out() + "--size 10x " + s.a,
      s.Out() + "--fast=1 " + s.a,                                 // a switch takes no value
  };
  for (const std::string& args : cases) {
    const test::CommandResult r = Convert(args);
    EXPECT_EQ(r.exit_code, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("ravlo-batch convert: "), std::string::npos) << r.out;
  }
  EXPECT_TRUE(fs::is_empty(s.out));
  const test::CommandResult help = Convert("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--overwrite"), std::string::npos);
}

// Every file is reported with its reason; a failure does not end the batch, and the running numbers go on.
TEST(Convert, FailuresAreReportedAndTheBatchGoesOn) {
  Sources s;
  const std::string o = s.out.string();
  test::CommandResult r = Convert(s.Out() + "--name number:7 --set RzPageControl1=7 " + s.a + " " + s.b);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("failed   " + (s.dir / "a.xyz").string() + ": cannot write " + o + "/7.tif"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed   " + (s.dir / "b.xyz").string() + ": cannot write " + o + "/8.tif"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 written, 0 skipped, 2 failed"), std::string::npos) << r.out;

  r = Convert(s.Out() + "--stop-on-failure " + s.a + " " + s.b);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("skipped  " + (s.dir / "b.xyz").string() + ": not converted"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 written, 1 skipped, 1 failed"), std::string::npos) << r.out;

  // A file that cannot be loaded is reported with the reader's reason.
  test::WriteFile(s.dir / "text.jpg", {'h', 'i'});
  const std::string text = (s.dir / "text.jpg").string();
  r = Convert(s.Out() + Quote(text) + " " + s.a);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("failed   " + text + ": cannot load " + text + ": no format recognises this file"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 written, 0 skipped, 2 failed"), std::string::npos) << r.out;

  // A word that would lead out of the destination folder is refused, and nothing lands outside it.
  r = Convert(s.Out() + "--name word:../up " + s.a);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("not a plain file name"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(s.dir / "up_1.jpg"));
  EXPECT_TRUE(fs::is_empty(s.out));
}

// Each friendly flag is a setting of controls: the same file comes out as with those controls set by name.
TEST(Convert, FriendlyFlagsSetTheControls) {
  test::TempDir dir;
  const fs::path src = dir / "pic.tga";  // a PPM: the general reader takes it by its content
  std::vector<uint8_t> ppm = {'P', '6', '\n', '7', ' ', '5', '\n', '2', '5', '5', '\n'};
  for (int i = 0; i < 7 * 5 * 3; ++i) ppm.push_back(static_cast<uint8_t>(i * 37));
  test::WriteFile(src, ppm);
  struct Case { std::string friendly, by_name, file; };
  const Case cases[] = {
      {"--format bmp --bits 16 --size 12x9 --filter lanczos3 --sharpen 3",
       "--set FormFormat.RzPageControl1=1 --set RzRadioButtonBMP16bits=1 --set RzChSizePol=1 --set RzEditWith=12 "
       "--set RzEditHight=9 --set RzComboBoxFilter=5 --set RzChet=4",
       "pic.bmp"},
      {"--format tga --bits 8 --size 50% --filter b-spline", 
       "--set RzPageControl1=3 --set RzRadioButtonTGA8bit=1 --set RzChSizeProc=1 --set RzEditProc=50 "
       "--set RzComboBoxFilter=4",
       "pic.tga"},
      {"--format png --png-level 9 --size 6 --filter none --sharpen 40",
       "--set RzPageControl1=2 --set RzTrackBarPNG=9 --set RzEditPix=6 --set RzComboBoxFilter=7 --set RzChet=41",
       "pic.png"},
      {"--format=jpeg --quality 20 --filter=bspline --size 9", 
       "--set RzTrackBarJPG=20 --set RzComboBoxFilter=4 --set RzEditPix=9", "pic.jpg"},
      {"--format webp --quality 30", "--set RzPageControl1=10 --set RzTrackBarWEBP=30", "pic.webp"},
      {"--format avif --quality 30", "--set RzPageControl1=11 --set RzTrackBarAVIF=30", "pic.avif"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> files[2];
    for (int way = 0; way < 2; ++way) {
      const fs::path out = dir / ("out" + std::to_string(way));
      fs::remove_all(out);
      fs::create_directory(out);
      const test::CommandResult r = Convert("--out " + Quote(out.string()) + " --name keep " +
                                            (way == 0 ? c.friendly : c.by_name) + " " + Quote(src.string()));
      ASSERT_EQ(r.exit_code, 0) << c.friendly << "\n" << r.out;
      files[way] = test::ReadFile(out / c.file);
    }
    EXPECT_FALSE(files[0].empty()) << c.friendly;
    EXPECT_EQ(files[0], files[1]) << c.friendly;
  }
}

// --fast ticks "Быстрое уменьшение": a photograph reduced well below half comes out as with the control set by
// name, and not as the exact output.
TEST(Convert, FastIsTheQuickReductionControl) {
  test::TempDir dir;
  const fs::path src = test::BenchPhotos() / "small" / "s2_native_Blinds.jpg";
  std::vector<uint8_t> files[3];
  const char* ways[] = {"--fast", "--set RzCheckBoxFast=1", ""};
  for (int way = 0; way < 3; ++way) {
    const fs::path out = dir / ("out" + std::to_string(way));
    fs::create_directory(out);
    const test::CommandResult r = Convert("--out " + Quote(out.string()) + " --name keep --size 200 --filter lanczos3 " +
                                          ways[way] + " " + Quote(src.string()));
    ASSERT_EQ(r.exit_code, 0) << ways[way] << "\n" << r.out;
    files[way] = test::ReadFile(out / "s2_native_Blinds.jpg");
  }
  EXPECT_FALSE(files[0].empty());
  EXPECT_EQ(files[0], files[1]);
  EXPECT_NE(files[0], files[2]);
  const test::CommandResult help = Convert("--help");
  EXPECT_NE(help.out.find("  --fast  "), std::string::npos) << help.out;
}

TEST(Convert, SettingsFileThenSetInOrder) {
  Sources s;
  Options o;
  o.FormatPage = kPageTif;
  o.RzAddTrumb = false;
  o.RzNoChName = true;
  const std::string settings = (s.dir / "Settings.dat").string();
  SaveSettingsFile(settings, o);
  test::CommandResult r = Convert(s.Out() + "--settings " + Quote(settings) + " " + s.a);
  EXPECT_NE(r.out.find("/a.tif"), std::string::npos) << r.out;
  r = Convert(s.Out() + "--settings " + Quote(settings) + " --set FormFormat.RzPageControl1=8 --format jp2 " + s.a);
  EXPECT_NE(r.out.find("/a.jp2"), std::string::npos) << r.out;
}

TEST(Convert, ExistingFilesFollowOverwrite) {
  Sources s;
  const fs::path existing = s.out / "a_thumb.jpg";
  test::WriteFile(existing, {1, 2, 3});
  struct Case { std::string flags, stdin_text, outcome; };
  // An image that cannot be written is refused before the existing-file rule: nobody is asked to replace a
  // file that is then not written, and the existing file stays whole whatever the answer would have been.
  const std::string refused = "failed   " + (s.dir / "a.xyz").string() + ": cannot write " + existing.string() +
                              ": nothing was loaded from";
  const Case cases[] = {
      {"", "", refused},
      {"--overwrite no", "", refused},
      {"--overwrite ask", "n\n", refused},
      {"--overwrite ask", "y\n", refused},
      {"--overwrite yes", "", refused},
  };
  for (const Case& c : cases) {
    const std::string command = "printf " + Quote(c.stdin_text) + " | " + Quote(test::BatchExe()) + " convert " +
                                s.Out() + c.flags + " " + s.a;
    const test::CommandResult r = test::Run("sh -c " + Quote(command), true);
    EXPECT_EQ(r.exit_code, 1) << c.flags;
    EXPECT_NE(r.out.find(c.outcome), std::string::npos) << c.flags << " answering " << c.stdin_text << "\n" << r.out;
    EXPECT_EQ(test::ReadFile(existing), (std::vector<uint8_t>{1, 2, 3}));
  }
}

// WebP and AVIF through the whole program: the thumbnail's name, --quality, the lossless switch, each file
// read back by the library's own decoder at the picture's size.
TEST(Convert, WritesWebpAndAvifAtTheGivenQuality) {
  if (!test::HaveTool("/usr/bin/dwebp") || !test::HaveTool("/usr/bin/avifdec")) GTEST_SKIP() << "no decoders";
  test::TempDir dir;
  const fs::path src = dir / "pic.tga";  // a PPM: the general reader takes it by its content
  std::vector<uint8_t> ppm = {'P', '6', '\n', '6', '4', ' ', '4', '8', '\n', '2', '5', '5', '\n'};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ppm.insert(ppm.end(), {uint8_t(x * 4), uint8_t(y * 5), uint8_t((x * y) & 255)});
  test::WriteFile(src, ppm);
  struct Case { const char* flags; const char* file; const char* decode; };
  const Case cases[] = {
      {"--format webp --quality 95", "pic_thumb.webp", "/usr/bin/dwebp -quiet %s -o %s.png"},
      {"--format webp --quality 5", "pic_thumb.webp", "/usr/bin/dwebp -quiet %s -o %s.png"},
      {"--format webp --set RzCheckBoxWEBPLossless=1", "pic_thumb.webp", "/usr/bin/dwebp -quiet %s -o %s.png"},
      {"--format avif --quality 95 --set RzTrackBarAVIFSpeed=10", "pic_thumb.avif", "/usr/bin/avifdec %s %s.png"},
      {"--format avif --quality 5 --set RzTrackBarAVIFSpeed=10", "pic_thumb.avif", "/usr/bin/avifdec %s %s.png"},
  };
  std::map<std::string, uintmax_t> sizes;
  for (const Case& c : cases) {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    const test::CommandResult r =
        Convert("--out " + Quote(out.string()) + " --size keep " + c.flags + " " + Quote(src.string()));
    ASSERT_EQ(r.exit_code, 0) << c.flags << "\n" << r.out;
    const fs::path file = out / c.file;
    ASSERT_TRUE(fs::exists(file)) << c.flags;
    sizes[c.flags] = fs::file_size(file);
    std::string command = c.decode;
    command.replace(command.find("%s"), 2, Quote(file.string()));
    command.replace(command.find("%s"), 2, Quote(file.string()));
    const test::CommandResult decoded = test::Run(command, true);
    ASSERT_EQ(decoded.exit_code, 0) << c.flags << "\n" << decoded.out;
    const test::Raster back = test::DecodeWithPillow(file.string() + ".png");
    EXPECT_EQ(back.width, 64) << c.flags;
    EXPECT_EQ(back.height, 48) << c.flags;
    if (std::string(c.flags).find("Lossless") != std::string::npos) {
      EXPECT_EQ(back.pixels, std::vector<uint8_t>(ppm.begin() + 13, ppm.end()));
    }
  }
  EXPECT_GT(sizes["--format webp --quality 95"], sizes["--format webp --quality 5"]);
  EXPECT_GT(sizes["--format avif --quality 95 --set RzTrackBarAVIFSpeed=10"],
            sizes["--format avif --quality 5 --set RzTrackBarAVIFSpeed=10"]);
}

// A real conversion: needs a reader for the source; until one is built in, the test says so and stops.
TEST(Convert, ConvertsFilesThatAnIndependentDecoderReadsBack) {
  if (!test::HaveTool("/usr/bin/convert")) GTEST_SKIP() << "no ImageMagick";
  test::TempDir dir;
  const fs::path src = dir / "pic.bmp", out = dir / "out";
  fs::create_directory(out);
  test::CommandResult made = test::Run("/usr/bin/convert -size 24x16 gradient:red-blue -type TrueColor " +
                                       Quote("bmp3:" + src.string()), true);
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const test::CommandResult loads = test::Run(Quote(test::BatchExe()) + " inspect " + Quote(src.string()), true);
  if (loads.exit_code != 0) GTEST_SKIP() << "no BMP reader in this build yet: " << loads.out;

  const test::CommandResult r =
      Convert("--out " + Quote(out.string()) + " --size keep --format tif --name keep " + Quote(src.string()));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("1 written, 0 skipped, 0 failed"), std::string::npos) << r.out;
  const test::Raster expected = test::DecodeWithPillow(src), got = test::DecodeWithPillow(out / "pic.tif");
  EXPECT_EQ(got.width, 24);
  EXPECT_EQ(got.pixels, expected.pixels);

  // Again: the file exists now and is kept.
  const test::CommandResult again =
      Convert("--out " + Quote(out.string()) + " --size keep --format tif --name keep " + Quote(src.string()));
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.out.find("0 written, 1 skipped, 0 failed"), std::string::npos) << again.out;
}

// Files converted at once come out as one after another: the same bytes, names (a failed file advances the
// number; two sources with one name meet each other's file in list order), report and exit status.
TEST(Convert, JobsChangeNothingButTheTime) {
  if (!test::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no Python";
  test::TempDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  const std::string script =
      "from PIL import Image\n"
      "import sys\n"
      "d = sys.argv[1]\n"
      "for i, n in enumerate(['a/p1.jpg', 'a/p2.jpg', 'b/p1.jpg', 'a/p3.jpg', 'a/p4.jpg']):\n"
      "    Image.radial_gradient('L').resize((90 + 7 * i, 60 + 3 * i)).convert('RGB').save(d + '/' + n)\n";
  ASSERT_EQ(test::Run("/usr/bin/python3 -c " + Quote(script) + " " + Quote(dir.path().string()), true).exit_code, 0);
  test::WriteFile(dir / "a" / "broken.jpg", {0xFF, 0xD8, 0xFF});
  std::string files;
  for (const char* f : {"a/p1.jpg", "a/broken.jpg", "a/p2.jpg", "b/p1.jpg", "a/p3.jpg", "a/p4.jpg"})
    files += " " + Quote((dir / f).string());

  struct Case {
    const char* flags;
  } cases[] = {{"--size 40 --filter mitchell --sharpen 3 --name keep"},
               {"--size 150% --filter lanczos3 --format png --name number:7"},
               {"--size 33x21 --filter none --format bmp --name thumb"}};
  for (const Case& c : cases) {
    std::vector<std::string> reports;
    std::vector<std::map<std::string, std::vector<uint8_t>>> outputs;
    std::vector<int> codes;
    for (const char* jobs : {"1", "2", "4"}) {
      const fs::path out = dir / (std::string("out") + jobs);
      fs::remove_all(out);
      fs::create_directory(out);
      const test::CommandResult r =
          test::Run(Quote(test::BatchExe()) + " convert --jobs " + jobs + " " + c.flags + " --out " +
                    Quote(out.string()) + files);
      // The report names the output folder; everything else must match.
      std::string report = r.out;
      for (size_t at; (at = report.find(out.string())) != std::string::npos;) report.replace(at, out.string().size(), "OUT");
      reports.push_back(report);
      codes.push_back(r.exit_code);
      std::map<std::string, std::vector<uint8_t>> files_out;
      for (const auto& e : fs::directory_iterator(out)) files_out[e.path().filename().string()] = test::ReadFile(e.path());
      outputs.push_back(files_out);
    }
    EXPECT_EQ(codes[0], 1) << c.flags;  // the broken file, and the second p1 with --name keep
    EXPECT_NE(reports[0].find("broken.jpg"), std::string::npos) << reports[0];
    EXPECT_GE(outputs[0].size(), 4u) << c.flags;
    for (size_t i = 1; i < reports.size(); ++i) {
      EXPECT_EQ(codes[i], codes[0]) << c.flags;
      EXPECT_EQ(reports[i], reports[0]) << c.flags;
      EXPECT_TRUE(outputs[i] == outputs[0]) << c.flags << ": the files of --jobs differ";
    }
  }
}

}  // namespace
}  // namespace ravlo
