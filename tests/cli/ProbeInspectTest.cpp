/*
 * Runs the probe and inspect commands in child processes on tiny files written byte by byte, and
 * compares exit codes and printed text exactly. The file names often disagree with the contents,
 * which shows where the extension decides and where the bytes do. Exit code 1 means a file that
 * could not be loaded, 2 bad usage.
 */
#include <gtest/gtest.h>

#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::Quote;

using test::TempDir;

std::string Batch(const std::string& args) { return test::BatchExe() + " " + args; }

TEST(ProbeCommand, PrintsTheRecognisedExtensionThenThePath) {
  TempDir dir;
  // A binary PPM of 2x1 pixels with maximum 255: one red pixel, then one blue.
  const std::vector<uint8_t> ppm = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0, 0, 0, 255};
  test::WriteFile(dir / "image.jpg", ppm);
  test::WriteFile(dir / "empty.png", {});
  auto r = test::Run(Batch("probe " + Quote((dir / "image.jpg").string()) + " " + Quote((dir / "empty.png").string()) +
                     " " + Quote((dir / "missing.gif").string())));
  EXPECT_EQ(r.exit_code, 0);
  // Empty and missing files still get their line, with nothing before the tab, and do not change
  // the exit code.
  EXPECT_EQ(r.out, "ppm\t" + (dir / "image.jpg").string() + "\n\t" + (dir / "empty.png").string() + "\n\t" +
                       (dir / "missing.gif").string() + "\n");
}

TEST(InspectCommand, LoadsAsTheBatchDoesAndDumpsPam) {
  TempDir dir;
  // A PPM named .tga: the extension sends it to the general reader, the content decides the format.
  const std::vector<uint8_t> ppm = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0, 0, 0, 255};
  test::WriteFile(dir / "a.tga", ppm);
  auto r = test::Run(Batch("inspect " + Quote((dir / "a.tga").string()) + " --dump " + Quote((dir / "a.pam").string())));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Width, height and bits per pixel: three channels of 8 bits make 24.
  EXPECT_EQ(r.out, "2x1 24\n");
  test::Raster pam = test::ReadNetpbm(test::ReadFile(dir / "a.pam"));
  EXPECT_EQ(pam.channels, 3);
  EXPECT_EQ(pam.pixels, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
}

TEST(InspectCommand, FailuresAndUsage) {
  TempDir dir;
  test::WriteFile(dir / "text.jpg", {'h', 'i'});
  auto bad = test::Run(Batch("inspect " + Quote((dir / "text.jpg").string())), true);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "cannot load " + (dir / "text.jpg").string() + ": no format recognises this file\n");
  // A PPM named .ppm takes no reader at all: the batch's extension table does not list it.
  test::WriteFile(dir / "x.ppm", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3});
  EXPECT_EQ(test::Run(Batch("inspect " + Quote((dir / "x.ppm").string())), true).exit_code, 1);
  // A command without its file and an unknown command are both bad usage, while asking for help
  // succeeds.
  EXPECT_EQ(test::Run(Batch("inspect"), true).exit_code, 2);
  EXPECT_EQ(test::Run(Batch("frobnicate"), true).exit_code, 2);
  EXPECT_EQ(test::Run(Batch("--help")).exit_code, 0);
}

}  // namespace
}  // namespace ravlo
