/*
 * Checks how the probe picks a picture format from a file's bytes, with the file name settling a
 * tie, and pins entries of the format registry and the behaviour of its name masks. The content
 * tests write small byte patterns into a TempDir under chosen names and compare ProbeFormat's
 * answer, where an empty string means no format. The last test runs the probe and two reads on a
 * pipe, a socket and two devices in a second thread, so that the main thread can time them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Error.h"
#include "platform/OpenFile.h"
#include "readers/Registry.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

using test::TempDir;

// Pads with zeros up to size; std::max keeps a longer start whole. Header({0xFF, 0xD8}, 9) gives
// nine bytes.
std::vector<uint8_t> Header(std::initializer_list<uint8_t> start, size_t size) {
  std::vector<uint8_t> b(start);
  b.resize(std::max(size, b.size()), 0);
  return b;
}

TEST(Probe, RegistryHoldsTheFirstEighteenFormatsInOrder) {
  const auto& r = FormatRegistry();
  // A fatal check, because r[17] below would read past the end of a shorter registry.
  ASSERT_GE(r.size(), 18u);
  EXPECT_EQ(r[0].DefaultExtension(), "xpm");
  EXPECT_EQ(r[2].masks, (std::vector<std::string>{"*.psd", "*.pdd"}));
  EXPECT_EQ(r[4].masks.size(), 5u);
  EXPECT_EQ(r[13].DefaultExtension(), "jpg");
  EXPECT_EQ(r[17].display_name, "Windows Bitmap Image");
}

TEST(Probe, MasksMatchTheNameAloneInUpperCase) {
  EXPECT_TRUE(MatchesMask("photo.JPG", "*.jpg"));
  EXPECT_TRUE(MatchesMask("a.b.tiff", "*.tif*"));
  EXPECT_TRUE(MatchesMask("x.j2k", "*.j?k"));
  EXPECT_FALSE(MatchesMask("photo.jpeg", "*.jpg"));
  EXPECT_FALSE(MatchesMask("jpg", "*.jpg"));
}

TEST(Probe, ContentDecidesOverTheName) {
  const std::vector<uint8_t> jpeg = Header({0xFF, 0xD8, 0xFF, 0xE0}, 64);
  const std::vector<uint8_t> tiff = Header({0x49, 0x49, 0x2A, 0x00}, 64);
  const std::vector<uint8_t> ppm = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3};
  std::vector<uint8_t> tga_zero(18, 0), tga_24(18, 0);
  // Byte 16 is the Targa pixel depth, the one byte that turns eighteen zeros from no format into
  // "tga".
  tga_24[16] = 24;
  const std::vector<uint8_t> gif88 = {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0};
  const std::vector<uint8_t> gif89 = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  struct Case { const char* name; std::vector<uint8_t> bytes; const char* want; };
  const Case cases[] = {
      {"photo.bmp", jpeg, "jpg"},     {"image.jpg", ppm, "ppm"},     {"x.tga", tga_zero, ""},
      {"x.tga", tga_24, "tga"},       {"picture.pcx", tiff, "tif"},  {"empty.png", {}, ""},
      {"old.gif", gif88, ""},         {"new.gif", gif89, "gif"},     {"short.jpg", Header({0xFF, 0xD8}, 9), ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    auto path = dir / c.name;
    test::WriteFile(path, c.bytes);
    EXPECT_EQ(ProbeFormat(path.string()), c.want) << c.name;
  }
  EXPECT_EQ(ProbeFormat((dir / "missing.jpg").string()), "");
  EXPECT_EQ(ProbeFormat(dir.path().string()), "");
}

TEST(Probe, FirstPassPrefersTheNamedFormat) {
  // 18 bytes that pass both the PBM test and the Targa test (image type 10, depth 8).
  std::vector<uint8_t> b(18, 0);
  // The line feed has the value 10, so at index 2 it both ends the PBM magic and reads as the
  // Targa image type.
  b[0] = 'P', b[1] = '1', b[2] = '\n';
  b[16] = 8;
  TempDir dir;
  test::WriteFile(dir / "a.tga", b);
  test::WriteFile(dir / "a.bin", b);
  EXPECT_EQ(ProbeFormat((dir / "a.tga").string()), "tga");
  EXPECT_EQ(ProbeFormat((dir / "a.bin").string()), "pbm");
}

// Pipes, devices and sockets are no pictures: the probe answers "" and the reads fail at once instead of
// waiting for a writer or for data that never comes.
TEST(Probe, SpecialFilesNeverBlock) {
  TempDir dir;
  const std::string fifo = (dir / "x.jpg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = (dir / "s.png").string();
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly less, so that strcpy has room for the closing NUL.
  ASSERT_LT(socket_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  for (const std::string& path : {fifo, socket_path, std::string("/dev/zero"), std::string("/dev/null")}) {
    // The lambda holds path by reference. The future's destructor waits for the thread, so path
    // outlives its use.
    auto probe_and_read = std::async(std::launch::async, [&] {
      EXPECT_EQ(ProbeFormat(path), "") << path;
      EXPECT_THROW(ReadWholeFile(path), ImageError) << path;
      EXPECT_THROW(LoadFirstImage(path), ImageError) << path;
    });
    if (probe_and_read.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      ADD_FAILURE() << path << " blocked";
      // Give each waiting reader of the pipe a writer and the end of the data, so the test can end.
      while (probe_and_read.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // With no reader this open fails at once; with one waiting, open and close hand it the end
        // of file. It repeats because the probe and the two reads can block one after the other.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
      }
    }
  }
  ::close(sock);
}

}  // namespace
}  // namespace ravlo
