/*
 * Gives the tests their input data and an independent view of image files. Bitmaps are filled from
 * seeded random numbers, and outside tools are run through one shell helper, Run, which collects
 * their output. The ImageMagick and Pillow decoders have the tool write a PAM file into a
 * temporary folder and parse it with ReadNetpbm, so both give the same kind of raster. Metadata is
 * read either by walking a JPEG's segments directly or by parsing what exiv2 prints. File and
 * decoder failures throw, while Run only reports an exit code that its caller has to check.
 */
#include "testkit/TestKit.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace ravlo::test {

namespace fs = std::filesystem;

fs::path SourceDir() { return RAVLO_SOURCE_DIR; }
fs::path TestData() { return RAVLO_TEST_DATA; }
fs::path Corpora() { return RAVLO_CORPORA; }
fs::path BenchPhotos() { return RAVLO_BENCH_PHOTOS; }
std::string BatchExe() { return RAVLO_BATCH_EXE; }

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("ravlo-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    // False means the name already exists, so another random number is tried; a folder left by
    // someone else is never adopted and later deleted.
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders a test made read-only must become writable again before they can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

CommandResult Run(const std::string& command_line, bool merge_stderr) {
  CommandResult r;
  // Input comes from /dev/null, so a tool that reads standard input meets its end at once instead
  // of hanging the test.
  std::string cmd = command_line + (merge_stderr ? " 2>&1" : "") + " </dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  int status = pclose(pipe);
  // -1 also stands for a shell ended by a signal; a program the shell cannot find gives the
  // shell's own 127.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TBitmap RandomBitmap(int width, int height, PixelFormat pf, uint32_t seed, bool attribute_bits) {
  TBitmap bmp(width, height, pf);
  // The standard fixes this generator's sequence, so a seed gives the same bytes on every run.
  std::mt19937 rng(seed);
  const int bits = BitsPerPixel(pf);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    // Rounds up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2. Any row padding beyond
    // that is not written.
    const size_t bytes = (static_cast<size_t>(width) * bits + 7) / 8;
    for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(rng());
    if (pf == PixelFormat::pf8bit)
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(row[x] % bmp.Colors().size());
    // Pixels are 16-bit little-endian, so the top bit sits in the odd byte.
    if (pf == PixelFormat::pf15bit && !attribute_bits)
      for (int x = 0; x < width; ++x) row[2 * x + 1] &= 0x7F;
  }
  return bmp;
}

TBitmap RandomBitmap(int width, int height, uint32_t seed) {
  return RandomBitmap(width, height, PixelFormat::pf24bit, seed);
}

TBitmap Solid(int width, int height, TColor colour) {
  TBitmap b(width, height, PixelFormat::pf24bit);
  b.Fill(colour);
  return b;
}

// The path is tested as given and PATH is not searched, so callers pass a full path.
bool HaveTool(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

namespace {
// Reads the next header token of a netpbm file, skipping blanks and comments.
std::string Token(const std::vector<uint8_t>& b, size_t& pos) {
  // Loops because blanks and comments may alternate. On return pos rests on the blank that ended
  // the token, which ReadNetpbm relies on to find the first sample; an empty token means the data
  // ran out.
  for (;;) {
    while (pos < b.size() && isspace(b[pos])) ++pos;
    if (pos < b.size() && b[pos] == '#') {
      while (pos < b.size() && b[pos] != '\n') ++pos;
      continue;
    }
    break;
  }
  std::string t;
  while (pos < b.size() && !isspace(b[pos])) t += static_cast<char>(b[pos++]);
  return t;
}
}  // namespace

Raster ReadNetpbm(const std::vector<uint8_t>& b) {
  Raster r;
  size_t pos = 0;
  std::string magic = Token(b, pos);
  int maxval = 255;
  if (magic == "P7") {
    // PAM headers are key and value pairs in any order; a key not handled here, such as TUPLTYPE,
    // still has its value consumed.
    for (;;) {
      std::string key = Token(b, pos);
      if (key == "ENDHDR") break;
      if (key.empty()) throw std::runtime_error("bad PAM header");
      std::string val = Token(b, pos);
      if (key == "WIDTH") r.width = std::stoi(val);
      else if (key == "HEIGHT") r.height = std::stoi(val);
      else if (key == "DEPTH") r.channels = std::stoi(val);
      else if (key == "MAXVAL") maxval = std::stoi(val);
    }
  } else if (magic == "P6" || magic == "P5") {
    r.width = std::stoi(Token(b, pos));
    r.height = std::stoi(Token(b, pos));
    maxval = std::stoi(Token(b, pos));
    r.channels = magic == "P6" ? 3 : 1;
  } else {
    throw std::runtime_error("not a binary netpbm file: " + magic);
  }
  ++pos;  // the single blank after the header
  size_t samples = static_cast<size_t>(r.width) * r.height * r.channels;
  r.pixels.resize(samples);
  const int bytes = maxval > 255 ? 2 : 1;
  if (pos + samples * bytes > b.size()) throw std::runtime_error("short netpbm file");
  for (size_t i = 0; i < samples; ++i) {
    // Two-byte samples are stored high byte first.
    unsigned v = bytes == 2 ? (b[pos + 2 * i] << 8 | b[pos + 2 * i + 1]) : b[pos + i];
    // Scales to 0..255 with rounding to nearest: with maxval 65535, 32768 gives 128, where plain
    // division would give 127.
    r.pixels[i] = static_cast<uint8_t>(maxval == 255 ? v : (v * 255 + maxval / 2) / maxval);
  }
  return r;
}

Raster DecodeWithImageMagick(const fs::path& file, bool keep_alpha) {
  TempDir tmp;
  fs::path out = tmp / "out.pam";
  // "[0]" picks the first frame, so a multi-frame file yields one picture. The forced type keeps
  // grey images at 3 or 4 channels.
  std::string cmd = "/usr/bin/convert " + Quote(file.string() + "[0]") + " -depth 8 " +
                    (keep_alpha ? "-alpha on -type TrueColorAlpha " : "-alpha off -type TrueColor ") +
                    Quote("pam:" + out.string());
  CommandResult r = Run(cmd, true);
  if (r.exit_code != 0) throw std::runtime_error("ImageMagick failed: " + r.out);
  return ReadNetpbm(ReadFile(out));
}

Raster DecodeWithPillow(const fs::path& file, bool keep_alpha) {
  TempDir tmp;
  fs::path out = tmp / "out.pam";
  std::string script = std::string("import sys; from PIL import Image; im = Image.open(sys.argv[1]); ") +
                       "im = im.convert('" + (keep_alpha ? "RGBA" : "RGB") + "'); " +
                       "w, h = im.size; d = " + (keep_alpha ? "4" : "3") + "; " +
                       "f = open(sys.argv[2], 'wb'); " +
                       "f.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH %d\\nMAXVAL 255\\nENDHDR\\n' % (w, h, d)); " +
                       "f.write(im.tobytes()); f.close()";
  CommandResult r = Run("/usr/bin/python3 -c " + Quote(script) + " " + Quote(file.string()) + " " + Quote(out.string()), true);
  if (r.exit_code != 0) throw std::runtime_error("Pillow failed: " + r.out);
  return ReadNetpbm(ReadFile(out));
}

fs::path MetadataFixture() { return TestData() / "metadata" / "exif_xmp_icc.jpg"; }

ImageMetadata JpegMetadataBlocks(const std::vector<uint8_t>& b) {
  ImageMetadata m;
  // The explicit lengths keep the zero bytes, at which a plain literal would be cut off.
  static const std::string kExif("Exif\0\0", 6), kXmp("http://ns.adobe.com/xap/1.0/\0", 29),
      kIcc("ICC_PROFILE\0", 12);
  // Starts behind the two-byte start marker and stops at the scan header (0xDA), where compressed
  // data begins.
  for (size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF && b[at + 1] != 0xDA;) {
    // The length counts its own two bytes but not the marker: 16 means 14 bytes of body, and the
    // next segment 18 bytes on.
    const size_t length = (size_t(b[at + 2]) << 8) | b[at + 3];
    if (length < 2 || at + 2 + length > b.size()) break;
    const std::string body(b.begin() + at + 4, b.begin() + at + 2 + length);
    // A later EXIF or XMP segment replaces an earlier one, whereas ICC chunks are joined in file
    // order, each without its two bytes of chunk number and count.
    if (b[at + 1] == 0xE1 && body.rfind(kExif, 0) == 0) m.exif = body.substr(kExif.size());
    else if (b[at + 1] == 0xE1 && body.rfind(kXmp, 0) == 0) m.xmp = body.substr(kXmp.size());
    else if (b[at + 1] == 0xE2 && body.rfind(kIcc, 0) == 0) m.icc += body.substr(kIcc.size() + 2);  // one chunk
    at += 2 + length;
  }
  return m;
}

// Splits each line at its first run of blanks, so values keep their inner blanks. Lines without a
// blank are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> Exiv2Tags(const fs::path& file) {
  const CommandResult r = Run("/usr/bin/exiv2 -q -PEXkv " + Quote(file.string()));
  std::map<std::string, std::string> tags;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(at, end - at);
    at = end + 1;
    const size_t gap = line.find(' ');
    if (gap == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', gap);
    tags[line.substr(0, gap)] = value == std::string::npos ? "" : line.substr(value);
  }
  return tags;
}

std::string Exiv2Icc(const fs::path& file) {
  // Error messages are dropped so that they cannot be mistaken for profile data; the profile's
  // zero bytes survive because Run appends by count.
  return Run("/usr/bin/exiv2 -q -pC " + Quote(file.string()) + " 2>/dev/null").out;
}

}  // namespace ravlo::test
