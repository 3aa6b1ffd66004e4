// The input format table: the choosers' filters it gives (the first version's texts, with the photo formats'
// masks appended to each first entry), the readers it routes each extension to, and the probe order.
#include <gtest/gtest.h>

#include <set>

#include "readers/InputFormats.h"
#include "readers/Registry.h"

namespace ravlo {
namespace {

// The filters are compared as whole strings of alternating descriptions and masks, so order and
// spacing count too, including the two spaces before *.MNG. The photo formats appear only in the
// first entry and have no entry of their own.
TEST(InputFormats, ChooserFiltersAreTheTablesOwn) {
  EXPECT_EQ(ChooserFilter(Chooser::kSource),
            "Все поддерживаемые файлы|*.BMP; *.JPG; *.JPEG; *.JFIF; *.JPE; *.JIF; *.GIF; *.TGA; *.TIF; *.TIFF; "
            "*.PCX; *.PNG; *.PSD; *.PSP; *.PDD; *.PCD; *.ICO; *.JP2; *.J2K; *.J2C; *.JPX; *.JPC;  *.MNG; *.DDS; "
            "*.WEBP; *.AVIF; *.HEIC; *.HEIF; *.JXL;"
            "|Файлы BMP|*.BMP;|Файлы JPG, JPEG|*.JPG; *.JPEG; *.JFIF; *.JPE; *.JIF;|Файлы GIF|*.GIF;"
            "|Файлы TGA|*.TGA;|Файлы TIF, TIFF|*.TIF; *.TIFF;|Файлы PCX|*.PCX;|Файлы PNG|*.PNG;"
            "|Файлы PSD, PDD|*.PSD; *.PDD;|Файлы PSP|*.PSP;|Файлы PCD|*.PCD;|Файлы ICO|*.ICO;|Файлы DDS|*.DDS;"
            "|Файлы MNG|*.MNG;|Файлы JPEG2000|*.JP2; *.J2K; *.J2C; *.JPX; *.JPC;");
  // Spacing is part of the expected text here as well: *.EMF follows *.PDD; without a space, and
  // the PSD, PSP and PNG entries end in a space while the later ones do not.
  EXPECT_EQ(ChooserFilter(Chooser::kLogo),
            "Все поддерживаемые файлы логотипа|*.BMP; *.JPG; *.JPEG; *.GIF; *.TGA; *.TIF; *.TIFF; *.PCX; *.PNG; "
            "*.PSD; *.PSP; *.WMF; *.PDD;*.EMF; *.WEBP; *.AVIF; *.HEIC; *.HEIF; *.JXL;"
            "|Файлы логотипа PSD, PDD|*.PSD; *.PDD; "
            "|Файлы логотипа PSP|*.PSP; "
            "|Файлы логотипа PNG|*.PNG; "
            "|Файлы логотипа BMP|*.BMP;"
            "|Файлы логотипа PCX|*.PCX;"
            "|Файлы логотипа JPG, JPEG|*.JPG; *.JPEG;"
            "|Файлы логотипа GIF|*.GIF;"
            "|Файлы логотипа TGA|*.TGA;"
            "|Файлы логотипа TIF, TIFF|*.TIF; *.TIFF;"
            "|Файлы логотипа WMF|*.WMF;*.EMF;");
}

TEST(InputFormats, ExtensionsRouteToTheirReaders) {
  // .JNG is routed to the general reader in both sets although neither chooser filter lists it.
  const std::set<std::string> general = {".BMP", ".JPG", ".JPEG", ".JFIF", ".JPE", ".JIF", ".GIF", ".TGA",
                                         ".DDS", ".MNG", ".JNG", ".JP2", ".J2K", ".J2C", ".JPX", ".JPC",
                                         ".PSD", ".PDD", ".TIFF", ".TIF", ".PCX", ".WEBP", ".AVIF", ".HEIC",
                                         ".HEIF", ".JXL"};
  // A subset of the set above, so adding only that one to the tested extensions covers both. .DDS,
  // .MNG and the JPEG 2000 extensions are missing here, which makes the loop expect no logo reader
  // for them.
  const std::set<std::string> logo_general = {".BMP", ".JPG", ".JPEG", ".GIF", ".TGA", ".JNG", ".PSD",
                                              ".PDD", ".TIFF", ".TIF", ".PCX", ".WEBP", ".AVIF", ".HEIC",
                                              ".HEIF", ".JXL"};
  // Every extension the table knows, and some it must not: the probe's own masks that no chooser offers.
  std::set<std::string> all = {".DIB", ".XPM", ".PPM", ".PFM", ".WMF", ".EMF", ".PNG", ".ICO", ".PCD",
                               ".PSP", "", ".", ".JP", "BMP", ".BMPX", ".XYZ"};
  all.insert(general.begin(), general.end());
  // Expected routes start from set membership and are then overridden for the extensions with a
  // reader of their own. .ICO and .PCD get a batch route but no logo route; .WMF and .EMF the
  // reverse. Near misses such as BMP without its dot, .JP and .BMPX must match nothing, which
  // rules out prefix matching.
  for (const std::string& ext : all) {
    BatchRoute batch = general.count(ext) ? BatchRoute::kGeneral : BatchRoute::kNone;
    if (ext == ".PNG") batch = BatchRoute::kPngSource;
    if (ext == ".ICO") batch = BatchRoute::kIcon;
    if (ext == ".PCD") batch = BatchRoute::kPhotoCd;
    if (ext == ".PSP") batch = BatchRoute::kPsp;
    LogoRoute logo = logo_general.count(ext) ? LogoRoute::kGeneral : LogoRoute::kNone;
    if (ext == ".PNG") logo = LogoRoute::kPngLogo;
    if (ext == ".WMF" || ext == ".EMF") logo = LogoRoute::kMetafile;
    if (ext == ".PSP") logo = LogoRoute::kPsp;
    EXPECT_EQ(BatchRouteOf(ext), batch) << ext;
    EXPECT_EQ(LogoRouteOf(ext), logo) << ext;
  }
  // The sets above hold upper case only, so these three lines are what checks that case is
  // ignored.
  EXPECT_EQ(BatchRouteOf(".JpG"), BatchRoute::kGeneral);
  EXPECT_EQ(BatchRouteOf(".heic"), BatchRoute::kGeneral);
  EXPECT_EQ(LogoRouteOf(".Png"), LogoRoute::kPngLogo);
}

// The probe takes the rows with a byte test in table order: the first version's eighteen, then the photos.
TEST(InputFormats, ProbeOrderIsTheTablesAndThePhotosComeLast) {
  std::vector<std::string> order;
  // Each registry row adds just its default extension, so a format with several, such as tif, is
  // listed once.
  for (const FormatEntry& e : FormatRegistry()) order.push_back(e.DefaultExtension());
  // Comparing the whole list makes an added, missing or moved row fail. Rows such as xpm and ppm
  // belong to the probe even though the routing test expects no reader for their extensions.
  EXPECT_EQ(order, (std::vector<std::string>{"xpm", "pcx", "psd", "tif", "jp2", "pbm", "pgm", "ppm", "pam", "pfm",
                                             "tga", "dds", "gif", "jpg", "png", "mng", "jng", "bmp", "webp",
                                             "avif", "heic", "jxl"}));
}

}  // namespace
}  // namespace ravlo
