// The save step through a scripted host: formats and names, the existing-file rule, the conversions before
// the writers, the GIF options, refusals and failures; and a batch that resumes after a failure.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "encoders/Writers.h"
#include "pipeline/Batch.h"
#include "pipeline/GifOptions.h"
#include "pipeline/OutputName.h"
#include "pipeline/FakeHost.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;

class ScriptedHost : public BatchHost {
 public:
  Options options;
  std::vector<std::string> files;
  std::string dest;
  std::function<bool(const std::string&)> answer_replace = [](const std::string&) -> bool {
    ADD_FAILURE() << "unexpected overwrite question";
    return false;
  };
  std::vector<std::string> asked, messages;
  int pending_message_calls = 0;

  const Options& GetOptions() override { return options; }
  std::vector<std::string> ChosenFiles() override { return files; }
  std::string DestinationFolder() override { return dest; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }
  bool AskReplace(const std::string& path) override {
    asked.push_back(path);
    return answer_replace(path);
  }
  void ShowLogoSizeNotice() override {}
  void SetProgress(int) override {}
  void ProcessMessages() override { ++pending_message_calls; }
};

TBitmap Colourful(int w, int h) {
  TBitmap b(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, MakeColor(static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53), static_cast<uint8_t>((x + y) * 11)));
  return b;
}

struct Fixture {
  test::TempDir dir;
  ScriptedHost host;
  TBatch batch{host};
  Fixture(int page, const std::string& source = "/in/photo.png") {
    host.dest = dir.path().string();
    host.options.FormatPage = page;
    batch.SourceFileName = source;
    batch.SourceExt = ExtensionOf(source);
    batch.WorkBitmap = std::make_unique<TBitmap>(Colourful(32, 32));
  }
};

// Runs the save step; a writer that has not landed yet (its placeholder refuses every image) is tolerated,
// so that the conversions before it can still be checked. Returns true when the file was written.
bool SaveAllowingPlaceholders(TBatch& batch) {
  try {
    batch.SaveResult();
  } catch (const BatchError& e) {
    if (std::string(e.what()).find("not supported yet") == std::string::npos) throw;
    return false;
  }
  return !batch.LastWrittenFile.empty();
}

TEST(SaveResult, WritesTheActivePageUnderItsName) {
  struct Case { int page; std::string name; std::string magic; };
  const Case cases[] = {
      {kPageJpg, "photo_thumb.jpg", "\xFF\xD8"},
      {kPageTif, "photo_thumb.tif", "II*"},
      {kPageEmf, "photo_thumb.emf", std::string("\x01\0\0\0", 4)},
      {kPageJpeg2000, "photo_thumb.jp2", std::string("\0\0\0\x0CjP  ", 8)},
      {kPageWebp, "photo_thumb.webp", "RIFF"},
  };
  for (const Case& c : cases) {
    Fixture f(c.page);
    f.batch.SaveResult();
    const fs::path expected = f.dir / c.name;
    EXPECT_EQ(f.batch.LastWrittenFile, expected.string());
    ASSERT_TRUE(fs::exists(expected)) << c.name;
    const std::vector<uint8_t> bytes = test::ReadFile(expected);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.magic.size())), c.magic) << c.name;
    EXPECT_EQ(f.host.pending_message_calls, kFormatPageCount) << "one after each format test";
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir.path()), fs::directory_iterator()), 1);
  }
}

// The source's metadata follows "Метаданные:" into the formats that carry it, edited for the output's size
// (the working image's); other formats, and every format for a source without metadata, get the writer's
// bytes as they are.
TEST(SaveResult, OutputsCarryTheSourcesMetadataAsChosen) {
  const ImageMetadata source = test::JpegMetadataBlocks(test::ReadFile(test::MetadataFixture()));
  struct Case { int page; int choice; bool with_metadata; const char* orientation; const char* gps; };
  const Case cases[] = {
      {kPageJpg, 0, true, "1", "N"},  {kPagePng, 1, true, "1", ""},  {kPageTif, 1, true, "1", ""},
      {kPageJpg, 2, true, "", ""},    {kPageBmp, 0, true, "", ""},   {kPageJpg, 0, false, "", ""},
  };
  for (const Case& c : cases) {
    Fixture f(c.page);
    f.batch.WorkBitmap = std::make_unique<TBitmap>(Colourful(20, 30));
    if (c.with_metadata) f.batch.SourceMetadata = source;
    f.host.options.RzComboBoxMetadata = c.choice;
    f.batch.SaveResult();
    const std::string what = std::to_string(c.page) + "/" + std::to_string(c.choice);
    ASSERT_FALSE(f.batch.LastWrittenFile.empty()) << what;
    auto tags = test::Exiv2Tags(f.batch.LastWrittenFile);
    EXPECT_EQ(tags["Exif.Image.Orientation"], c.orientation) << what;
    EXPECT_EQ(tags["Exif.GPSInfo.GPSLatitudeRef"], c.gps) << what;
    EXPECT_EQ(tags["Xmp.exif.PixelXDimension"], *c.orientation ? "20" : "") << what;
    EXPECT_EQ(tags["Exif.Photo.PixelYDimension"], *c.orientation ? "30" : "") << what;
    EXPECT_EQ(test::Exiv2Icc(f.batch.LastWrittenFile).size(), *c.orientation ? source.icc.size() : 0u) << what;
    if (c.page == kPageJpg && !*c.orientation) {
      EXPECT_TRUE(test::ReadFile(f.batch.LastWrittenFile) == EncodeJpeg(*f.batch.WorkBitmap, 75)) << what;
    }
  }
}

// A source block that cannot be read fails the file in the program's words, and nothing is written.
TEST(SaveResult, UnreadableMetadataFailsTheFile) {
  Fixture f(kPageJpg);
  f.batch.SourceMetadata.xmp = "<x:xmpmeta";
  try {
    f.batch.SaveResult();
    ADD_FAILURE() << "no failure";
  } catch (const BatchError& e) {
    EXPECT_NE(std::string(e.what()).find("XMP"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_empty(f.dir.path()));
}

TEST(SaveResult, NoActivePageWritesNothing) {
  Fixture f(-1);
  f.batch.SaveResult();
  EXPECT_TRUE(f.batch.LastWrittenFile.empty());
  EXPECT_TRUE(fs::is_empty(f.dir.path()));
}

TEST(SaveResult, AnEmptyImageIsAFailureInEveryFormat) {
  for (int page = kPageJpg; page < kFormatPageCount; ++page) {
    Fixture f(page, "/in/notes.txt");
    f.host.options.RzNoChSize = true;
    f.batch.WorkBitmap = std::make_unique<TBitmap>();
    EXPECT_THROW(f.batch.SaveResult(), BatchError) << page;
    EXPECT_TRUE(fs::is_empty(f.dir.path())) << page;
  }
}

// An image that the resize step made empty is refused with that reason, and before the overwrite question:
// the existing file is neither asked about nor touched (the host fails the test if it is asked).
TEST(SaveResult, AnImageResizedToNothingIsRefusedBeforeTheQuestion) {
  const struct { const char* what; bool resize_on; int w, h; const char* reason; } cases[] = {
      {"0 %", true, 0, 0, "the new size of /in/photo.png is 0 x 0 pixels"},
      {"width 0", true, 0, 20, "the new size of /in/photo.png is 0 x 20 pixels"},
      {"no reader, no resize", false, 0, 0, "nothing was loaded from /in/photo.png"},
  };
  for (const auto& c : cases) {
    Fixture f(kPageBmp);
    f.host.options.RzNoChSize = !c.resize_on;
    f.batch.WorkBitmap = std::make_unique<TBitmap>(c.w, c.h, PixelFormat::pf24bit);
    const fs::path existing = f.dir / "photo_thumb.bmp";
    test::WriteFile(existing, {1, 2, 3});
    try {
      f.batch.SaveResult();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const BatchError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_TRUE(f.host.asked.empty()) << c.what;
    EXPECT_EQ(test::ReadFile(existing), (std::vector<uint8_t>{1, 2, 3})) << c.what;
  }
}

// The box is read before the question: ticking it and answering No skips this file, and every later
// existing file of the batch is replaced without a question.
TEST(SaveResult, ExistingFilesFollowTheOverwriteQuestion) {
  Fixture f(kPageEmf);
  for (const char* n : {"a_thumb.emf", "b_thumb.emf", "c_thumb.emf"}) test::WriteFile(f.dir / n, {1});
  f.host.answer_replace = [&](const std::string&) {
    f.host.options.RzCheckBoxWarning = true;
    return false;
  };
  for (const char* src : {"/in/a.png", "/in/b.png", "/in/c.png"}) {
    f.batch.SourceFileName = src;
    f.batch.LastWrittenFile.clear();
    f.batch.SaveResult();
  }
  EXPECT_EQ(f.host.asked, std::vector<std::string>{(f.dir / "a_thumb.emf").string()});
  EXPECT_EQ(test::ReadFile(f.dir / "a_thumb.emf"), std::vector<uint8_t>{1});
  EXPECT_GT(fs::file_size(f.dir / "b_thumb.emf"), 1u);
  EXPECT_GT(fs::file_size(f.dir / "c_thumb.emf"), 1u);

  // Without the box: asked once per existing file, written only after Yes.
  Fixture g(kPageEmf);
  test::WriteFile(g.dir / "photo_thumb.emf", {1});
  g.host.answer_replace = [](const std::string&) { return false; };
  g.batch.SaveResult();
  EXPECT_TRUE(g.batch.LastWrittenFile.empty());
  EXPECT_EQ(test::ReadFile(g.dir / "photo_thumb.emf"), std::vector<uint8_t>{1});
  g.host.answer_replace = [](const std::string&) { return true; };
  g.batch.SaveResult();
  EXPECT_EQ(g.host.asked.size(), 2u);
  EXPECT_GT(fs::file_size(g.dir / "photo_thumb.emf"), 1u);
}

std::set<TColor> ColoursOf(const TBitmap& b) {
  std::set<TColor> colours;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) colours.insert(b.GetPixel(x, y));
  return colours;
}

// BMP converts the working image itself to the chosen depth (1 and 4 bits then widened to 8 bits with the
// halftone palette); TGA converts a copy; ICO converts the working image to 4 or 8 bits.
TEST(SaveResult, ReducesTheImageForBmpTgaAndIco) {
  struct Case { int page; bool Options::*button; PixelFormat work_after; int file_bits; const Palette* colours; };
  const Case cases[] = {
      {kPageBmp, &Options::RzRadioButtonBMP1bit, PixelFormat::pf8bit, 8, &BlackWhitePalette()},
      {kPageBmp, &Options::RzRadioButtonBMP4bits, PixelFormat::pf8bit, 8, &SystemPalette16()},
      {kPageBmp, &Options::RzRadioButtonBMP8bits, PixelFormat::pf8bit, 8, &HalftonePalette()},
      {kPageBmp, &Options::RzRadioButtonBMP16bits, PixelFormat::pf15bit, 16, nullptr},
      {kPageBmp, &Options::RzRadioButtonBMP32bits, PixelFormat::pf32bit, 32, nullptr},
      {kPageTga, &Options::RzRadioButtonTGA1bit, PixelFormat::pf24bit, 8, nullptr},
      {kPageTga, &Options::RzRadioButtonTGA16bit, PixelFormat::pf24bit, 16, nullptr},
      {kPageIco, &Options::RzRadioButton16Colors, PixelFormat::pf4bit, 0, &SystemPalette16()},
      {kPageIco, &Options::RzRadioButton256Colors, PixelFormat::pf8bit, 0, &HalftonePalette()},
  };
  for (const Case& c : cases) {
    Fixture f(c.page);
    Options& o = f.host.options;
    o.RzRadioButtonBMP24bits = o.RzRadioButtonTGA24bit = o.RzRadioButton256Colors = false;
    o.*c.button = true;
    const bool written = SaveAllowingPlaceholders(f.batch);
    SCOPED_TRACE("page " + std::to_string(c.page) + " to " + std::to_string(c.file_bits) + " bits");
    EXPECT_EQ(f.batch.WorkBitmap->GetPixelFormat(), c.work_after);
    if (c.colours) {
      std::set<TColor> allowed;
      for (const PaletteEntry& e : *c.colours) allowed.insert(MakeColor(e.r, e.g, e.b));
      for (TColor colour : ColoursOf(*f.batch.WorkBitmap)) EXPECT_TRUE(allowed.count(colour)) << std::hex << colour;
    }
    if (written && c.file_bits) {
      const std::vector<uint8_t> file = test::ReadFile(f.batch.LastWrittenFile);
      const int bits = c.page == kPageBmp ? file.at(28) : file.at(16);
      EXPECT_EQ(bits, c.file_bits);
    }
  }
}

// Every item of the three lists, as the writer's values.
TEST(SaveResult, GifListItemsAsWriterValues) {
  const GifSettings in_force{PaletteKind::WindowsGrey4, DitherAlgorithm::Stucki, GifEncodingMethod::RLE};
  const int kind_values[] = {1, 2, 3, 4, 5, 6, 8};
  const int dither_values[] = {1, 2, 3, 4, 5, 6, 0};
  for (int i = 0; i < 7; ++i) {
    const GifSettings s = GifSettingsFromLists(i, i, i % 2, in_force);
    EXPECT_EQ(static_cast<int>(s.palette_kind), kind_values[i]);
    EXPECT_EQ(static_cast<int>(s.dither), dither_values[i]);
    EXPECT_EQ(static_cast<int>(s.encoding), i % 2);
  }
  for (int outside : {-1, 7, 2}) {  // 2 is outside the compression list only
    const GifSettings s = GifSettingsFromLists(outside == 2 ? -1 : outside, outside == 2 ? -1 : outside, outside, in_force);
    EXPECT_EQ(s.palette_kind, in_force.palette_kind);
    EXPECT_EQ(s.dither, in_force.dither);
    EXPECT_EQ(s.encoding, in_force.encoding);
  }
}

// The lists' values stay in force from file to file of one batch (a list without a selection keeps its
// value), and each batch has its own: two batches in one process do not share them.
TEST(SaveResult, GifValuesInForceBelongToTheBatch) {
  struct Case { int reduction, dither, compr; PaletteKind kind; DitherAlgorithm algo; GifEncodingMethod method; };
  const Case cases[] = {
      {-1, -1, -1, PaletteKind::Netscape216, DitherAlgorithm::Nearest, GifEncodingMethod::LZW},  // the initial ones
      {6, 5, 0, PaletteKind::OptimizedWithSystem256, DitherAlgorithm::Burkes, GifEncodingMethod::LZW},
      {0, 6, 1, PaletteKind::SystemPalette20, DitherAlgorithm::Nearest, GifEncodingMethod::RLE},
      {3, 3, 1, PaletteKind::BlackAndWhite, DitherAlgorithm::JarvisJudiceNinke, GifEncodingMethod::RLE},
      {-1, 7, 2, PaletteKind::BlackAndWhite, DitherAlgorithm::JarvisJudiceNinke, GifEncodingMethod::RLE},
  };
  Fixture f(kPageGif);
  f.host.answer_replace = [](const std::string&) { return true; };
  for (const Case& c : cases) {
    f.host.options.RzComboBoxGIFReduction = c.reduction;
    f.host.options.RzComboBoxGIFDither = c.dither;
    f.host.options.RzComboBoxGIFCompr = c.compr;
    f.batch.LastWrittenFile.clear();
    f.batch.SaveResult();
    SCOPED_TRACE(std::to_string(c.reduction) + " " + std::to_string(c.dither) + " " + std::to_string(c.compr));
    EXPECT_EQ(f.batch.GifInForce.palette_kind, c.kind);
    EXPECT_EQ(f.batch.GifInForce.dither, c.algo);
    EXPECT_EQ(f.batch.GifInForce.encoding, c.method);
    // The file is the writer's output with exactly those values.
    EXPECT_EQ(test::ReadFile(f.batch.LastWrittenFile), EncodeGif(*f.batch.WorkBitmap, GifSettings{c.kind, c.algo, c.method}));
  }
  Fixture other(kPageGif);
  other.host.options.RzComboBoxGIFReduction = other.host.options.RzComboBoxGIFDither = -1;
  other.host.options.RzComboBoxGIFCompr = -1;
  other.batch.SaveResult();
  EXPECT_EQ(other.batch.GifInForce.palette_kind, PaletteKind::Netscape216);
  EXPECT_EQ(other.batch.GifInForce.encoding, GifEncodingMethod::LZW);
}

TEST(SaveResult, IconRefusalIsToldAndTheBatchGoesOn) {
  try {
    EncodeIcon(TBitmap(32, 32, PixelFormat::pf8bit));
  } catch (const WriterRefusal&) {
  } catch (const ImageError&) {
    GTEST_SKIP() << "the icon writer has not landed";
  }
  Fixture f(kPageIco);
  f.batch.WorkBitmap = std::make_unique<TBitmap>(Colourful(33, 32));
  EXPECT_NO_THROW(f.batch.SaveResult());
  EXPECT_EQ(f.host.messages, std::vector<std::string>{"Исходный рисунок не 32х32"});
  EXPECT_TRUE(f.batch.LastWrittenFile.empty());
  EXPECT_TRUE(fs::is_empty(f.dir.path()));
}

// A writer's failure and a write error leave as a BatchError that names the file; nothing is left behind and
// an existing file stays as it was.
TEST(SaveResult, FailuresNameTheFileAndKeepWhatExists) {
  {
    Fixture f(kPageJpg);
    f.batch.WorkBitmap = std::make_unique<TBitmap>();  // an empty image: the writer refuses it
    test::WriteFile(f.dir / "photo_thumb.jpg", {1, 2});
    f.host.answer_replace = [](const std::string&) { return true; };
    try {
      f.batch.SaveResult();
      ADD_FAILURE() << "an empty image was written";
    } catch (const BatchError& e) {
      EXPECT_NE(std::string(e.what()).find((f.dir / "photo_thumb.jpg").string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::ReadFile(f.dir / "photo_thumb.jpg"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir.path()), fs::directory_iterator()), 1);
  }
  {
    Fixture f(kPageTif);
    test::WriteFile(f.dir / "plain", {1});
    f.host.dest = (f.dir / "plain").string();  // a file, not a folder: the write fails
    try {
      f.batch.SaveResult();
      ADD_FAILURE() << "written into a file";
    } catch (const BatchError& e) {
      EXPECT_NE(std::string(e.what()).find("plain/photo_thumb.tif"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(f.batch.LastWrittenFile.empty());
  }
  {
    // A word from a settings file that would lead out of the destination folder.
    Fixture f(kPageEmf);
    fs::create_directory(f.dir / "dest");
    f.host.dest = (f.dir / "dest").string();
    f.host.options.RzAddTrumb = false;
    f.host.options.RzChWordAddNumber = true;
    f.host.options.RzEditAddWordAndCifru = "../escaped";
    EXPECT_THROW(f.batch.SaveResult(), BatchError);
    EXPECT_FALSE(fs::exists(f.dir / "escaped_1.emf"));
    EXPECT_TRUE(fs::is_empty(f.dir / "dest"));
  }
}

// A host that goes on after an escaped failure gets the next file with its running number as if nothing had
// happened; one that does not (the window) gets the failure. (No reader takes .xyz files: the image is empty
// and its writing fails.)
TEST(ProcessFiles, EscapedFailuresEndTheBatchUnlessTheHostGoesOn) {
  for (bool go_on : {true, false}) {
    test::TempDir dir;
    test::FakeHost host;
    host.destination = dir.path().string();
    host.go_on_after_failure = go_on;
    Options& o = host.options;
    o.RzNoChSize = true;
    o.RzChSizePix = o.RzAddTrumb = false;
    o.RzWithCifryCherez = true;
    o.RzEditStartCyfryCherez = "5";
    o.RzEditCherez = "2";
    for (const char* n : {"a.xyz", "b.xyz", "c.xyz"}) {
      test::WriteFile(dir / n, {0});
      host.files.push_back((dir / n).string());
    }
    TBatch batch(host);
    if (go_on) EXPECT_NO_THROW(batch.ProcessFiles());
    else EXPECT_THROW(batch.ProcessFiles(), BatchError);
    const std::string d = dir.path().string();
    std::vector<std::string> failures;
    for (const test::FakeHost::Done& done : host.done) {
      EXPECT_EQ(done.outcome, FileOutcome::Failed);
      failures.push_back(done.detail.substr(0, done.detail.find(':')));
    }
    const std::vector<std::string> all = {"cannot write " + d + "/5.jpg", "cannot write " + d + "/8.jpg",
                                          "cannot write " + d + "/11.jpg"};
    EXPECT_EQ(failures, go_on ? all : std::vector<std::string>(all.begin(), all.begin() + 1));
    EXPECT_EQ(host.progress.back(), 0);  // the failed file's closing actions ran
    EXPECT_FALSE(batch.WorkBitmap);
  }
}

}  // namespace
}  // namespace ravlo
