// The input format table (see InputFormats.h). Its order is the probe's: the rows of the formats read since
// the first version keep their places, and new formats are appended after them.
#include "readers/InputFormats.h"

#include <algorithm>
#include <cstring>

#include "readers/ByteCursor.h"
#include "readers/Decoders.h"

namespace ravlo {

namespace {

// The length is compared first because std::equal walks the whole signature: a head shorter than
// `sig` gives false instead of being read past its end.
bool Starts(Bytes h, std::initializer_list<uint8_t> sig) {
  if (h.size() < sig.size()) return false;
  return std::equal(sig.begin(), sig.end(), h.begin());
}

using bytes::Be16;
using bytes::Le16;
using bytes::Le32;

template <typename... T>
bool OneOf(unsigned v, T... options) {
  // A fold over ||, so it stops at the first match. The cast lets byte values be compared with
  // both character and integer options.
  return ((v == static_cast<unsigned>(options)) || ...);
}

bool IsXpm(Bytes h) { return h.size() >= 9 && std::memcmp(h.data(), "/* XPM */", 9) == 0; }

// The first byte alone would match far too much, so five more header fields must also hold listed
// values. The 128-byte minimum covers every offset read here, the last being the 16-bit field at
// 68 and 69.
bool IsPcx(Bytes h) {
  return h.size() >= 128 && h[0] == 10 && OneOf(h[1], 0, 2, 3, 4, 5) && OneOf(h[2], 0, 1) &&
         OneOf(h[3], 1, 2, 4, 8) && OneOf(h[65], 1, 3, 4) && OneOf(Le16(h, 68), 1, 2);
}

// The signature must be followed by 00 01. A file with the same four letters and 00 02 is refused.
bool IsPsd(Bytes h) { return h.size() >= 26 && std::memcmp(h.data(), "8BPS", 4) == 0 && Be16(h, 4) == 1; }

// Both byte orders of the same header: "MM" with 42 stored high byte first, or "II" with 42 stored
// low byte first.
bool IsTiff(Bytes h) { return Starts(h, {0x4D, 0x4D, 0x00, 0x2A}) || Starts(h, {0x49, 0x49, 0x2A, 0x00}); }

bool IsJpeg2000(Bytes h) {
  // This minimum holds for the short signature too: a bare code stream needs only four matching
  // bytes but still an eight-byte head. DecodeJpeg2000 compares the same two signatures again to
  // choose its codec.
  if (h.size() < 8) return false;
  return Starts(h, {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20}) || Starts(h, {0xFF, 0x4F, 0xFF, 0x51});
}

// The two characters are the variants of one kind. The blank after them is part of the test: "P6"
// and a newline passes IsPpm, while "P65" does not.
bool IsNetpbm(Bytes h, char a, char b) {
  return h.size() >= 3 && h[0] == 'P' && (h[1] == a || h[1] == b) && OneOf(h[2], '\t', '\n', '\r', ' ');
}
bool IsPbm(Bytes h) { return IsNetpbm(h, '1', '4'); }
bool IsPgm(Bytes h) { return IsNetpbm(h, '2', '5'); }
bool IsPpm(Bytes h) { return IsNetpbm(h, '3', '6'); }
// This kind has one variant, so the same digit fills both places.
bool IsPam(Bytes h) { return IsNetpbm(h, '7', '7'); }
bool IsPfm(Bytes h) { return IsNetpbm(h, 'F', 'f'); }

// Nothing here is a signature, only three header bytes with a few allowed values each. Widening a
// list makes it easier for other kinds of file to pass.
bool IsTga(Bytes h) {
  return h.size() >= 18 && OneOf(h[2], 0, 1, 2, 3, 9, 10, 11) && OneOf(h[16], 1, 8, 15, 16, 24, 32) &&
         OneOf(h[7], 0, 16, 24, 32);
}

// The letters alone are not enough: bit 0x1000 of the 32-bit field at 108 must be set as well. The
// size test comes first so that this field lies within the head.
bool IsDds(Bytes h) { return h.size() >= 128 && std::memcmp(h.data(), "DDS ", 4) == 0 && (Le32(h, 108) & 0x1000); }

bool IsGif(Bytes h) {
  // 13 bytes are the six of the signature and version plus the seven of the logical screen
  // descriptor.
  return h.size() >= 13 && std::memcmp(h.data(), "GIF", 3) == 0 &&
         (std::memcmp(h.data() + 3, "87a", 3) == 0 || std::memcmp(h.data() + 3, "89a", 3) == 0);
}

bool IsJpeg(Bytes h) { return h.size() >= 10 && h[0] == 0xFF && h[1] == 0xD8; }
bool IsPng(Bytes h) { return Starts(h, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsMng(Bytes h) { return Starts(h, {0x8A, 0x4D, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
bool IsJng(Bytes h) { return Starts(h, {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}); }
// 19778 is 0x4D42, the letters "BM" read low byte first: 66 + 77 * 256.
bool IsBmp(Bytes h) { return h.size() >= 14 && Le16(h, 0) == 19778; }

bool IsWebp(Bytes h) {
  // Bytes 4 to 7 hold the RIFF length and are not compared.
  return h.size() >= 12 && std::memcmp(h.data(), "RIFF", 4) == 0 && std::memcmp(h.data() + 8, "WEBP", 4) == 0;
}

// True when the file begins with an ISO base media 'ftyp' box whose major or compatible brands (those
// within the probe's bytes) include one of `brands`.
bool HasBrand(Bytes h, std::initializer_list<const char*> brands) {
  // 16 bytes cover the box length, "ftyp", the major brand at 8 and the minor version at 12, so
  // the reads at 0, 4 and 8 need no further test.
  if (h.size() < 16 || std::memcmp(h.data() + 4, "ftyp", 4) != 0) return false;
  // The length comes from the file, so it is cut to the bytes at hand; without that the loop below
  // could read past the head.
  const size_t box = std::min<size_t>(bytes::Be32(h, 0), h.size());
  // Does no bounds test of its own: whoever calls it must make sure that at + 4 stays within the
  // head.
  auto listed = [&](size_t at) {
    return std::any_of(brands.begin(), brands.end(),
                       [&](const char* b) { return std::memcmp(h.data() + at, b, 4) == 0; });
  };
  if (listed(8)) return true;
  // Starts at 16 to step over the minor version, which is not a brand. A box of 28 bytes has its
  // brands at 16, 20 and 24; a box length below 20 leaves only the major brand to decide.
  for (size_t at = 16; at + 4 <= box; at += 4)
    if (listed(at)) return true;
  return false;
}
bool IsAvif(Bytes h) { return HasBrand(h, {"avif", "avis"}); }
// A file that names both kinds is AVIF's: libavif reads it without the HEVC decoder's help.
bool IsHeif(Bytes h) {
  // "mif1" is a general image brand that AVIF files may carry too. With major brand "mif1" and
  // "avif" among the compatible ones, IsAvif accepts the file and this test does not.
  return HasBrand(h, {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) && !IsAvif(h);
}

// A bare code stream, or the container's signature box.
bool IsJxl(Bytes h) {
  return Starts(h, {0xFF, 0x0A}) ||
         Starts(h, {0x00, 0x00, 0x00, 0x0C, 0x4A, 0x58, 0x4C, 0x20, 0x0D, 0x0A, 0x87, 0x0A});
}

// A row with an entry of its own in a chooser, and its run (or two) in the first entry.
constexpr ChooserPlace Own(int place, const char* label, const char* masks, ChooserRun run,
                           ChooserRun second = {}) {
  // A `second` left out keeps place -1, which ChooserFilter, counting from 0, never meets.
  return ChooserPlace{place, label, masks, {run, second}};
}
// A row offered only in the first entry.
constexpr ChooserPlace AllOnly(ChooserRun run) { return ChooserPlace{-1, nullptr, nullptr, {run, {}}}; }
constexpr ChooserPlace kNowhere{};

using B = BatchRoute;
using L = LogoRoute;

// The chooser texts are the first version's, blanks included: the double blank before "*.MNG", "*.PDD;*.EMF;"
// and the logo entries' trailing blanks. The logo chooser's PSD entry had "*,PDD", which hid every PDD file;
// it is "*.PDD" here.
constexpr InputFormat kFormats[] = {
    {"X Window Pixmap", "*.xpm", IsXpm, DecodeXpm, B::kNone, L::kNone, kNowhere, kNowhere},
    {"ZSoft Paintbrush Image", "*.pcx", IsPcx, DecodePcx, B::kGeneral, L::kGeneral,
     Own(5, "Файлы PCX", "*.PCX;", {5, " *.PCX;"}), Own(4, "Файлы логотипа PCX", "*.PCX;", {5, " *.PCX;"})},
    {"Photoshop Image", "*.psd,*.pdd", IsPsd, DecodePsd, B::kGeneral, L::kGeneral,
     Own(7, "Файлы PSD, PDD", "*.PSD; *.PDD;", {7, " *.PSD;"}, {9, " *.PDD;"}),
     Own(0, "Файлы логотипа PSD, PDD", "*.PSD; *.PDD; ", {7, " *.PSD;"}, {10, " *.PDD;"})},
    {"Tagged Image File Format", "*.tif,*.tiff", IsTiff, DecodeTiff, B::kGeneral, L::kGeneral,
     Own(4, "Файлы TIF, TIFF", "*.TIF; *.TIFF;", {4, " *.TIF; *.TIFF;"}),
     Own(8, "Файлы логотипа TIF, TIFF", "*.TIF; *.TIFF;", {4, " *.TIF; *.TIFF;"})},
    {"JPEG 2000 Image", "*.jp2,*.j2k,*.j2c,*.jpx,*.jpc", IsJpeg2000, DecodeJpeg2000, B::kGeneral,
     L::kNone, Own(13, "Файлы JPEG2000", "*.JP2; *.J2K; *.J2C; *.JPX; *.JPC;", {12, " *.JP2; *.J2K; *.J2C; *.JPX; *.JPC;"}),
     kNowhere},
    {"Portable Bit Map", "*.pbm", IsPbm, DecodePnm, B::kNone, L::kNone, kNowhere, kNowhere},
    {"Portable Gray Map", "*.pgm", IsPgm, DecodePnm, B::kNone, L::kNone, kNowhere, kNowhere},
    {"Portable Pixel Map", "*.ppm", IsPpm, DecodePnm, B::kNone, L::kNone, kNowhere, kNowhere},
    {"Portable Arbitrary Map", "*.pam", IsPam, DecodePnm, B::kNone, L::kNone, kNowhere, kNowhere},
    {"Portable Float Map", "*.pfm", IsPfm, DecodePnm, B::kNone, L::kNone, kNowhere, kNowhere},
    {"Truevision Targa Image", "*.tga", IsTga, DecodeTga, B::kGeneral, L::kGeneral,
     Own(3, "Файлы TGA", "*.TGA;", {3, " *.TGA;"}), Own(7, "Файлы логотипа TGA", "*.TGA;", {3, " *.TGA;"})},
    {"DirectDraw Surface", "*.dds", IsDds, DecodeDds, B::kGeneral, L::kNone,
     Own(11, "Файлы DDS", "*.DDS;", {14, " *.DDS;"}), kNowhere},
    {"Graphics Interchange Format", "*.gif", IsGif, DecodeGif, B::kGeneral, L::kGeneral,
     Own(2, "Файлы GIF", "*.GIF;", {2, " *.GIF;"}), Own(6, "Файлы логотипа GIF", "*.GIF;", {2, " *.GIF;"})},
    {"Joint Photographic Experts Group Image", "*.jpg,*.jpeg,*.jfif,*.jpe,*.jif", IsJpeg, DecodeJpeg,
     B::kGeneral, L::kGeneral,
     Own(1, "Файлы JPG, JPEG", "*.JPG; *.JPEG; *.JFIF; *.JPE; *.JIF;", {1, " *.JPG; *.JPEG; *.JFIF; *.JPE; *.JIF;"}),
     Own(5, "Файлы логотипа JPG, JPEG", "*.JPG; *.JPEG;", {1, " *.JPG; *.JPEG;"})},
    {"Portable Network Graphics", "*.png", IsPng, DecodePng, B::kPngSource, L::kPngLogo,
     Own(6, "Файлы PNG", "*.PNG;", {6, " *.PNG;"}), Own(2, "Файлы логотипа PNG", "*.PNG; ", {6, " *.PNG;"})},
    {"Multiple Network Graphics", "*.mng", IsMng, DecodeMng, B::kGeneral, L::kNone,
     Own(12, "Файлы MNG", "*.MNG;", {13, "  *.MNG;"}), kNowhere},
    {"JPEG Network Graphics", "*.jng", IsJng, DecodeMng, B::kGeneral, L::kGeneral, kNowhere,
     kNowhere, "*.JNG;"},
    {"Windows Bitmap Image", "*.bmp,*.dib", IsBmp, DecodeBmp, B::kGeneral, L::kGeneral,
     Own(0, "Файлы BMP", "*.BMP;", {0, "*.BMP;"}), Own(3, "Файлы логотипа BMP", "*.BMP;", {0, "*.BMP;"})},
    // Readers of their own, outside the probe.
    {"Windows Icon", "*.ico", nullptr, nullptr, B::kIcon, L::kNone,
     Own(10, "Файлы ICO", "*.ICO;", {11, " *.ICO;"}), kNowhere},
    {"Kodak Photo CD", "*.pcd", nullptr, nullptr, B::kPhotoCd, L::kNone,
     Own(9, "Файлы PCD", "*.PCD;", {10, " *.PCD;"}), kNowhere},
    {"Paint Shop Pro Image", "*.psp", nullptr, nullptr, B::kPsp, L::kPsp,
     Own(8, "Файлы PSP", "*.PSP;", {8, " *.PSP;"}), Own(1, "Файлы логотипа PSP", "*.PSP; ", {8, " *.PSP;"})},
    {"Windows Metafile", "*.wmf,*.emf", nullptr, nullptr, B::kNone, L::kMetafile, kNowhere,
     Own(9, "Файлы логотипа WMF", "*.WMF;*.EMF;", {9, " *.WMF;"}, {11, "*.EMF;"})},
    // Today's photographs: the general reader, in the first entry of each chooser only.
    {"WebP Image", "*.webp", IsWebp, DecodeWebp, B::kGeneral, L::kGeneral,
     AllOnly({15, " *.WEBP;"}), AllOnly({12, " *.WEBP;"})},
    {"AV1 Image File Format", "*.avif", IsAvif, DecodeAvif, B::kGeneral, L::kGeneral,
     AllOnly({16, " *.AVIF;"}), AllOnly({13, " *.AVIF;"})},
    {"High Efficiency Image File Format", "*.heic,*.heif", IsHeif, DecodeHeif, B::kGeneral,
     L::kGeneral, AllOnly({17, " *.HEIC; *.HEIF;"}), AllOnly({14, " *.HEIC; *.HEIF;"})},
    {"JPEG XL Image", "*.jxl", IsJxl, DecodeJxl, B::kGeneral, L::kGeneral,
     AllOnly({18, " *.JXL;"}), AllOnly({15, " *.JXL;"})},
};

// Works on its own copy and changes a to z only, so the other bytes of a UTF-8 text pass through
// unaltered.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// True when a chooser text ("*.TIF; *.TIFF;") holds the mask "*" + extension.
bool Lists(const char* text, const std::string& upper_extension) {
  // An unused run and a row without unlisted masks both arrive here as nullptr.
  if (!text) return false;
  const std::string t = Upper(text), mask = "*" + upper_extension;
  // A hit may be only the front of a longer mask, so the search goes on after a refusal. For
  // ".JPE" in "*.JPG; *.JPEG; *.JPE;" the first hit is followed by G and refused, and the later
  // one ends at a semicolon and counts.
  for (size_t at = t.find(mask); at != std::string::npos; at = t.find(mask, at + 1)) {
    const size_t end = at + mask.size();
    const bool starts = at == 0 || t[at - 1] == ' ' || t[at - 1] == ';';
    if (starts && (end == t.size() || t[end] == ';' || t[end] == ' ')) return true;
  }
  return false;
}

// The first entry's runs decide, not the `masks` of the row's own entry, so changing a run also
// changes what is loaded. The logo's JPEG run names only JPG and JPEG: ".jfif" has a batch route
// but no logo route.
bool Takes(const InputFormat& f, const ChooserPlace& place, const std::string& extension) {
  // The dot is required: "jpg", "." and an empty string are taken by no row.
  if (extension.size() < 2 || extension[0] != '.') return false;
  const std::string ext = Upper(extension);
  return Lists(place.all[0].text, ext) || Lists(place.all[1].text, ext) || Lists(f.unlisted, ext);
}

}  // namespace

// The span views the constant table, which lives as long as the program; the caller owns nothing.
std::span<const InputFormat> InputFormats() { return kFormats; }

// The first row that has a route and takes the extension wins, so an extension listed in two such
// rows would follow table order. ".jng" gets its route through `unlisted`, and ".xpm" ends at
// kNone.
BatchRoute BatchRouteOf(const std::string& extension) {
  for (const InputFormat& f : kFormats)
    if (f.batch != BatchRoute::kNone && Takes(f, f.source_chooser, extension)) return f.batch;
  return BatchRoute::kNone;
}

// Same search over the logo's own columns, so the answers differ from the batch's: ".wmf" gives
// kMetafile here and kNone there, ".ico" the reverse, kNone here and kIcon there.
LogoRoute LogoRouteOf(const std::string& extension) {
  for (const InputFormat& f : kFormats)
    if (f.logo != LogoRoute::kNone && Takes(f, f.logo_chooser, extension)) return f.logo;
  return LogoRoute::kNone;
}

std::string ChooserFilter(Chooser chooser) {
  // The return type must stay a reference: the second loop below keeps the address of what this
  // returns, and that has to point into the table.
  auto place_of = [chooser](const InputFormat& f) -> const ChooserPlace& {
    return chooser == Chooser::kSource ? f.source_chooser : f.logo_chooser;
  };
  std::string filter =
      chooser == Chooser::kSource ? "Все поддерживаемые файлы|" : "Все поддерживаемые файлы логотипа|";
  // Places are small and dense: walk them in order.
  for (int place = 0;; ++place) {
    // The walk ends at the first place no row holds, so a gap in the numbers would drop every
    // later run. If two runs share a place, the later one in the table replaces the earlier.
    const char* run = nullptr;
    for (const InputFormat& f : kFormats)
      for (const ChooserRun& r : place_of(f).all)
        if (r.place == place) run = r.text;
    if (!run) break;
    filter += run;
  }
  // Own entries are numbered apart from the runs, and for each chooser separately: BMP's run is at
  // 0 in both, while its own entry is at 0 for sources and 3 for logos. These numbers must be free
  // of gaps too.
  for (int place = 0;; ++place) {
    const ChooserPlace* entry = nullptr;
    for (const InputFormat& f : kFormats)
      if (place_of(f).place == place) entry = &place_of(f);
    if (!entry) break;
    // Rows made by AllOnly have a null label and masks, but their place of -1 keeps them from
    // reaching this line. The bar stands in front of each entry, so the filter does not end with
    // one.
    filter += std::string("|") + entry->label + "|" + entry->masks;
  }
  return filter;
}

}  // namespace ravlo
