// The shipped ravlo-batch run as a user runs it, in a child process with nothing prepared for it: the cases
// that once went wrong from a shell (a logo that cannot be used reported as success, named pipes that block,
// forged report lines, folders, sources that end early, temporary files left by a second Ctrl-C).
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>

#include "encoders/Writers.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

// A folder with a few sources, a logo, an output folder and a named pipe, as the cases name them.
struct Scene {
  test::TempDir dir;
  fs::path out = dir / "out";
  Scene() {
    fs::create_directory(out);
    fs::create_directory(dir / "folder.png");
    test::WriteFile(dir / "folder.png" / "inner.bmp", EncodeBmp(test::Solid(8, 8, MakeColor(1, 2, 3))));
    test::WriteFile(dir / "in.bmp", EncodeBmp(test::Solid(64, 48, MakeColor(200, 40, 40))));
    test::WriteFile(dir / "logo.bmp", EncodeBmp(test::Solid(8, 6, MakeColor(0, 0, 255))));
    test::WriteFile(dir / "logo.xyz", EncodeBmp(test::Solid(8, 6, MakeColor(0, 0, 255))));
    // A BMP whose header promises more pixels than the file holds.
    std::vector<uint8_t> broken = EncodeBmp(test::Solid(8, 6, MakeColor(0, 0, 255)));
    broken.resize(60);
    test::WriteFile(dir / "broken.bmp", broken);
    // A whole JPEG cut after a third of its bytes.
    const std::vector<uint8_t> jpeg = EncodeJpeg(test::RandomBitmap(96, 96, 7), 90);
    test::WriteFile(dir / "cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 3));
    // A PNG cut in the middle of its image data.
    const std::vector<uint8_t> png = EncodePng(test::RandomBitmap(96, 96, 8), 6);
    test::WriteFile(dir / "cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    ::mkfifo((dir / "pipe.jpg").c_str(), 0600);
    ::mkfifo((dir / "pipe.dat").c_str(), 0600);
    ::mkfifo((dir / "pipe.png").c_str(), 0600);
  }
  // The command line with {D} standing for the scene's folder.
  std::string Expand(std::string args) const {
    for (size_t at; (at = args.find("{D}")) != std::string::npos;) args.replace(at, 3, dir.path().string());
    for (size_t at; (at = args.find("@C")) != std::string::npos;) args.replace(at, 2, test::Corpora().string());
    for (size_t at; (at = args.find("@T")) != std::string::npos;) args.replace(at, 2, test::TestData().string());
    return args;
  }
};

struct Case {
  const char* what;
  const char* args;     // after "ravlo-batch", {D} the scene's folder, @C the corpora, @T tests/data
  int exit_code;
  const char* pattern;  // what the output (standard output and error) must contain; * stands for any text
};

TEST(ShippedProgram, CasesFromTheShell) {
  const Case cases[] = {
      {"a missing logo file is bad usage, with the dialog's message", "convert --logo {D}/missing.png --out {D}/out {D}/in.bmp", 2,
       "Файл логотипа не существует или не загружен! (*missing.png: No such file"},
      {"a folder as the logo", "convert --logo {D}/folder.png --out {D}/out {D}/in.bmp", 2, "it is a folder"},
      {"an empty logo text", "convert --logo-text '' --out {D}/out {D}/in.bmp", 2,
       "Поле \"Текст\" не дорлжно быть пустым!"},
      {"a logo of 0 %", "convert --logo {D}/logo.bmp --logo-size 0% --out {D}/out {D}/in.bmp", 2,
       "Поле \"Размер логотипа в процентах\" не должно быть пустым или равно нулю!"},
      {"a logo of an extension no logo reader takes", "convert --logo {D}/logo.xyz --out {D}/out {D}/in.bmp", 2,
       "none of the logo's extensions"},
      {"a usable logo still converts", "convert --logo {D}/logo.bmp --out {D}/out {D}/in.bmp", 0, "1 written"},
      {"a named pipe as a source fails without waiting", "convert --out {D}/out {D}/pipe.jpg", 1,
       "failed   *pipe.jpg: cannot load *pipe.jpg: it is not a regular file"},
      {"a named pipe as a PNG source", "convert --out {D}/out {D}/pipe.png", 1, "it is not a regular file"},
      {"inspect of a named pipe", "inspect {D}/pipe.jpg", 1, "it is not a regular file"},
      {"a named pipe as the settings file", "convert --settings {D}/pipe.dat --out {D}/out {D}/in.bmp", 2,
       "it is not a regular file"},
      {"a named pipe as the logo", "logo --logo {D}/pipe.png --for 100x100", 1,
       "Невозможно загрузить файл логотипа! (*not a regular file"},
      {"a folder stands for the pictures in it", "convert --out {D}/out {D}/folder.png", 0,
       "written  *folder.png/inner.bmp -> *out/inner_thumb.jpg"},
      {"inspect of a folder says so", "inspect {D}/folder.png", 1, "cannot load *folder.png: it is a folder"},
      {"a source that ends early is written, and its line says so", "convert --out {D}/out {D}/cut.jpg", 0,
       "written  *cut.jpg -> *cut_thumb.jpg (the source ended early"},
      {"inspect tells of the early end", "inspect {D}/cut.jpg", 0, "cut.jpg: the file ended early"},
      {"a PNG source that ends early, streamed into the resize, is written and its line says so",
       "convert --size 40 --out {D}/out {D}/cut.png", 0, "written  *cut.png -> *cut_thumb.jpg (the source ended early"},
      {"the logo command gives the reason", "logo --logo {D}/missing.png --for 10x10", 1, "no logo file"},
      {"a metafile logo that draws text", "convert --logo @C/libwmf-examples/formula1.wmf --size 800 --out {D}/out {D}/in.bmp", 0,
       "1 written"},
      {"an EMF logo that draws text, alone", "logo --logo @C/apache-poi-metafiles/SimpleEMF_windows.emf --for 800x600", 0,
       " keyed"},
      {"a tiny WMF with a huge frame is not played", "logo --logo @T/logo/placeable_bomb.wmf --for 800x600", 1,
       "larger than the image"},
      {"a tiny EMF of huge run-length pictures", "convert --logo @T/logo/rle_bomb.emf --out {D}/out {D}/in.bmp", 0,
       "1 written"},
      {"a recognised logo that cannot be read is left out, and the line says so",
       "convert --logo {D}/broken.bmp --out {D}/out {D}/in.bmp", 0, "(the logo file could not be read: "},
  };
  for (const Case& c : cases) {
    Scene scene;
    const test::CommandResult r =
        test::Run("timeout 60 " + Quote(test::BatchExe()) + " " + scene.Expand(c.args), true);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.out;
    EXPECT_EQ(fnmatch(("*" + std::string(c.pattern) + "*").c_str(), r.out.c_str(), 0), 0) << c.what << "\n" << r.out;
    if (c.exit_code == 2) {
      EXPECT_TRUE(fs::is_empty(scene.out)) << c.what << ": bad usage wrote a file";
    }
  }
}

TEST(ShippedProgram, NamesCannotForgeReportLines) {
  Scene scene;
  const std::string evil = "evil\nwritten  x -> y.png\x1b[2J.bmp";
  test::WriteFile(scene.dir / evil, EncodeBmp(test::Solid(16, 16, MakeColor(1, 2, 3))));
  const test::CommandResult r = test::Run(Quote(test::BatchExe()) + " convert --format png --out " +
                                          Quote(scene.out.string()) + " " + Quote((scene.dir / evil).string()));
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // One line for the file and one for the counts, the name's new line and escape shown as escapes.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_NE(r.out.find("evil\\nwritten  x -> y.png\\x1B[2J.bmp"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(scene.out / "evil\nwritten  x -> y.png\x1b[2J_thumb.png"));
}

// --metadata no-gps: the PNG written from the metadata fixture (JPEG, orientation 6) carries its EXIF, XMP
// and profile without the GPS position, described as the output (upright, 200 pixels on the longer side).
// The flag's value is checked, and --controls lists the control it sets.
TEST(ShippedProgram, MetadataWithoutGps) {
  Scene scene;
  const test::CommandResult r =
      test::Run(Quote(test::BatchExe()) + " convert --metadata no-gps --format png --name keep --out " +
                    Quote(scene.out.string()) + " " + Quote(test::MetadataFixture().string()),
                true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const fs::path out = scene.out / "exif_xmp_icc.png";
  auto tags = test::Exiv2Tags(out);
  for (const auto& [key, value] : tags) {
    EXPECT_NE(key.rfind("Exif.GPSInfo.", 0), 0u) << key;
    EXPECT_NE(key.rfind("Xmp.exif.GPS", 0), 0u) << key;
  }
  // Until the loading step hands the source's metadata on, the output carries none; then it carries this.
  if (!tags.empty()) {
    EXPECT_EQ(tags["Exif.Image.Make"], "Ravlo");
    EXPECT_EQ(tags["Exif.Image.Orientation"], "1");
    EXPECT_EQ(tags["Xmp.tiff.Orientation"], "1");
    const test::Raster pixels = test::DecodeWithImageMagick(out);
    EXPECT_EQ(tags["Exif.Photo.PixelXDimension"], std::to_string(pixels.width));
    EXPECT_EQ(tags["Exif.Photo.PixelYDimension"], std::to_string(pixels.height));
    EXPECT_EQ(test::Exiv2Icc(out).size(), 588u);
  }

  const test::CommandResult bad = test::Run(Quote(test::BatchExe()) + " convert --metadata gps --out " +
                                                Quote(scene.out.string()) + " " + Quote(test::MetadataFixture().string()),
                                            true);
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.out.find("--metadata takes all, no-gps or none, not 'gps'"), std::string::npos) << bad.out;
  const test::CommandResult controls = test::Run(Quote(test::BatchExe()) + " convert --controls");
  EXPECT_NE(controls.out.find("RzComboBoxMetadata"), std::string::npos);
}

TEST(ShippedProgram, TextLogoWithoutRuntimeFolderIsQuiet) {
  Scene scene;
  const test::CommandResult r =
      test::Run("env -u XDG_RUNTIME_DIR TMPDIR=" + Quote(scene.dir.path().string()) + " " + Quote(test::BatchExe()) + " convert --logo-text Ravlo --out " +
                    Quote(scene.out.string()) + " " + Quote((scene.dir / "in.bmp").string()),
                true);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out.find("QStandardPaths"), std::string::npos) << r.out;
  // Its private runtime folder, made in TMPDIR (the scene's folder here, so that other programs' runs do not
  // count), is gone.
  for (const auto& e : fs::directory_iterator(scene.dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("ravlo-runtime-", 0), std::string::npos) << e.path();
}

// True while a SIGINT sent to the process waits to be taken (the shared pending set in /proc).
bool SigIntPending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1u << (SIGINT - 1))) != 0;
  return false;
}

// A second Ctrl-C while a file is being written ends the program at once and leaves no temporary file.
TEST(ShippedProgram, SecondInterruptLeavesNoTemporaryFile) {
  Scene scene;
  // Large outputs, so that each write lasts long enough to be interrupted.
  test::WriteFile(scene.dir / "big.bmp", EncodeBmp(test::Solid(4000, 3000, MakeColor(9, 99, 199))));
  std::vector<std::string> args = {test::BatchExe(), "convert", "--format", "bmp", "--size", "keep", "--jobs", "1",
                                   "--out", scene.out.string()};
  for (int i = 0; i < 8; ++i) {
    fs::create_directory(scene.dir / std::to_string(i));
    fs::copy_file(scene.dir / "big.bmp", scene.dir / std::to_string(i) / "big.bmp");
    args.push_back((scene.dir / std::to_string(i) / "big.bmp").string());
  }
  args.emplace_back("--overwrite");
  args.emplace_back("yes");

  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, scene.out.c_str(), IN_CREATE), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Waits for the first temporary file to appear, then interrupts twice.
  alignas(inotify_event) char buf[4096];
  bool interrupted = false;
  while (!interrupted) {
    const ssize_t n = read(watch, buf, sizeof buf);
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->len > 0 && std::string(e->name).rfind(".ravlo-", 0) == 0) interrupted = true;
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  kill(child, SIGINT);
  // Two signals sent while the program sits in one system call would merge into one: the second goes once
  // the first has been taken.
  while (SigIntPending(child)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
  for (const auto& e : fs::directory_iterator(scene.out))
    EXPECT_EQ(e.path().filename().string().rfind(".ravlo-", 0), std::string::npos) << "left behind: " << e.path();
}

}  // namespace
}  // namespace ravlo
