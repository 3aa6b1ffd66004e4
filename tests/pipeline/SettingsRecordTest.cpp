// The settings record: its layout, both directions of the mapping, the file, and setting values by name.
#include <gtest/gtest.h>

#include "pipeline/OutputFormats.h"
#include "pipeline/SettingsRecord.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

uint32_t At32(const SettingsRecord& r, int at) {
  return r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<uint32_t>(r[at + 3]) << 24);
}
std::string TextAt(const SettingsRecord& r, int at) {
  return std::string(reinterpret_cast<const char*>(r.data()) + at + 1, r[at]);
}

TEST(SettingsRecord, DesignedDefaultsLandAtTheirOffsets) {
  const SettingsRecord r = EncodeSettings(Options{});
  EXPECT_EQ(r.size(), 1976u);
  EXPECT_EQ(r[0x001], 1);                               // RzChSizePix
  EXPECT_EQ(TextAt(r, 0x006), "200");                   // RzEditPix
  EXPECT_EQ(r[0x02B], 1);                               // RzAddTrumb
  EXPECT_EQ(At32(r, 0x250), 0u);                        // JPG page
  EXPECT_EQ(At32(r, 0x254), 0xFFFFFFFFu);               // no filter item
  EXPECT_EQ(At32(r, 0x258), 1u);
  EXPECT_EQ(At32(r, 0x25C), 75u);
  EXPECT_EQ(r[0x264], 1);                               // 24-bit BMP
  EXPECT_EQ(At32(r, 0x268), 5u);
  EXPECT_EQ(r[0x270], 1);                               // 24-bit TGA
  EXPECT_EQ(r[0x272], 1);                               // TGA RLE
  EXPECT_EQ(r[0x274], 1);                               // 256 colours
  EXPECT_EQ(At32(r, 0x27C), 5u);
  EXPECT_EQ(At32(r, 0x280), 6u);
  EXPECT_EQ(r[0x585], 1);                               // bottom left
  EXPECT_EQ(At32(r, 0x594), 1u);                        // text logo page
  EXPECT_EQ(TextAt(r, 0x598), "\xD2\xE5\xF1\xF2");      // "Тест" in Windows-1251
  EXPECT_EQ(At32(r, 0x698), 8u);
  EXPECT_EQ(TextAt(r, 0x69C), "Arial");
  EXPECT_EQ(At32(r, 0x7A0), 10u);
  EXPECT_EQ(TextAt(r, 0x7A6), "50");
  EXPECT_EQ(r[0x7AC], 1);
  // Padding stays zero.
  for (int at : {0x24D, 0x24E, 0x24F, 0x266, 0x267, 0x275, 0x589, 0x7AF, 0x7B5, 0x7B7}) EXPECT_EQ(r[at], 0) << at;
  EXPECT_EQ(DecodeSettings(r), Options{});
}

TEST(SettingsRecord, ValuesSurviveTheRoundTrip) {
  Options o;
  o.FormatPage = kPagePng;
  o.RzChSizePix = false;
  o.RzChSizePol = true;
  o.RzEditWith = "1024";
  o.RzAddTrumb = false;
  o.RzChWordAddNumber = true;
  o.RzEditAddWordAndCifru = "море_Ёж";
  o.RzComboBoxFilter = 5;
  o.RzChet = 41;
  o.RzRadioButtonBMP24bits = false;
  o.RzRadioButtonBMP4bits = true;
  o.RzCheckBoxTGARLE = false;
  o.DestFolder = "/home/user/фото";
  o.RzColorComboBoxLogFon = 0x00123456;
  o.RzCheckBoxLogotip = true;
  const SettingsRecord r = EncodeSettings(o);
  EXPECT_EQ(At32(r, 592), 2u) << "the PNG page";
  EXPECT_EQ(DecodeSettings(r), o);
}

// Texts are cut to their capacity; the logo offsets and the notices' boxes are not kept.
TEST(SettingsRecord, WhatTheRecordDoesNotKeep) {
  Options o;
  o.RzEditTextLogotipa = std::string(300, 'x');
  o.DestFolder = "/" + std::string(299, 'd');
  o.RzEditPix = "1234567";
  o.RzTrackBarLogX = 40;
  o.RzTrackBarLogY = 50;
  o.RzCheckBoxWarning = true;
  const Options back = DecodeSettings(EncodeSettings(o));
  EXPECT_EQ(back.RzEditTextLogotipa, std::string(255, 'x'));
  EXPECT_EQ(back.DestFolder, o.DestFolder.substr(0, 255));
  EXPECT_EQ(back.RzEditPix, "12345");
  EXPECT_EQ(back.RzTrackBarLogX, 0);
  EXPECT_EQ(back.RzTrackBarLogY, 0);
  EXPECT_FALSE(back.RzCheckBoxWarning);
}

// A character Windows-1251 lacks is never stored as another one: the text is stored empty and reported.
TEST(SettingsRecord, TextsOutsideTheCodePageAreReportedNotChanged) {
  Options o;
  o.RzEditTextLogotipa = "©★";
  o.SourceFolder = "/tmp/日本";
  o.RzFontComboBoxFont = "Liberation Sans";
  std::vector<std::string> unstorable;
  const Options back = DecodeSettings(EncodeSettings(o, &unstorable));
  EXPECT_EQ(unstorable, (std::vector<std::string>{"SourceFolder", "RzEditTextLogotipa"}));
  EXPECT_EQ(back.RzEditTextLogotipa, "");
  EXPECT_EQ(back.SourceFolder, "");
  EXPECT_EQ(back.RzFontComboBoxFont, "Liberation Sans");
}

// What a damaged or foreign record gives: what the controls would hold after loading it.
TEST(SettingsRecord, OddRecordsLoadAsTheControlsWouldHoldThem) {
  SettingsRecord r = EncodeSettings(Options{});
  r[0x02A] = 7;     // RzNoChName "checked" with a byte other than 1
  r[0x02B] = 1;     // RzAddTrumb later in the group: it wins
  r[0x260] = 0;     // BMP group: nothing checked
  r[0x264] = 0;
  r[0x006] = 200;   // a length beyond the capacity of RzEditPix
  auto put = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i)); };
  put(0x25C, 0);         // JPEG quality below the slider's range
  put(0x268, 1000);      // PNG level above it
  put(0x250, 12);        // no such format page
  put(0x27C, 0xFFFFFFF0);  // no such dither item
  const Options o = DecodeSettings(r);
  EXPECT_FALSE(o.RzNoChName);
  EXPECT_TRUE(o.RzAddTrumb);
  EXPECT_TRUE(o.RzRadioButtonBMP24bits) << "an empty group gets its designed choice";
  EXPECT_EQ(o.RzEditPix, std::string("200\0\0", 5));
  EXPECT_EQ(o.RzTrackBarJPG, 1);
  EXPECT_EQ(o.RzTrackBarPNG, 9);
  EXPECT_EQ(o.FormatPage, -1);
  EXPECT_EQ(o.RzComboBoxGIFDither, -1);
}

TEST(SettingsFile, LoadsSavesAndReportsShortFiles) {
  test::TempDir dir;
  const std::string path = (dir / "Settings.dat").string();
  EXPECT_EQ(LoadSettingsFile(path).state, SettingsFileState::Missing);
  EXPECT_EQ(LoadSettingsFile(path).options, Options{});

  Options o;
  o.FormatPage = kPageGif;
  EXPECT_TRUE(SaveSettingsFile(path, o).empty());
  EXPECT_EQ(std::filesystem::file_size(path), 1976u);
  EXPECT_EQ(LoadSettingsFile(path).options, o);

  // A longer file: only its first 1976 bytes count.
  std::vector<uint8_t> bytes = test::ReadFile(path);
  bytes.resize(3000, 0xAB);
  test::WriteFile(path, bytes);
  LoadedSettings longer = LoadSettingsFile(path);
  EXPECT_EQ(longer.state, SettingsFileState::Loaded);
  EXPECT_EQ(longer.options, o);

  // A shorter one is no record: the designed defaults, and a note for the user.
  bytes.resize(1975);
  test::WriteFile(path, bytes);
  LoadedSettings shorter = LoadSettingsFile(path);
  EXPECT_EQ(shorter.state, SettingsFileState::TooShort);
  EXPECT_EQ(shorter.options, Options{});
  EXPECT_NE(shorter.detail.find("1975"), std::string::npos);

  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(LoadSettingsFile((dir / "folder").string()).state, SettingsFileState::Unreadable);
}

// The values the record has no room for live in Settings.ext beside it: the record keeps its length, a
// record of an earlier version (no second file) loads the designed values, and junk lines change nothing.
TEST(SettingsFile, TheSecondFileKeepsWhatTheRecordCannot) {
  test::TempDir dir;
  const std::string path = (dir / "Preset.dat").string();
  Options o;
  o.RzCheckBoxNoEnlarge = true;
  o.RzCheckBoxFast = true;
  o.RzComboBoxExisting = kExistingRename;
  o.RzTrackBarWEBP = 33;
  o.RzCheckBoxWEBPLossless = true;
  o.RzTrackBarAVIF = 1;
  o.RzTrackBarAVIFSpeed = 0;
  o.RzComboBoxMetadata = 1;  // "все, кроме GPS"
  o.RzCheckBoxExif = false;  // "Поворачивать по EXIF" is on by design
  SaveSettingsFile(path, o);
  EXPECT_EQ(std::filesystem::file_size(path), 1976u);
  EXPECT_EQ(ExtendedSettingsPath(path), (dir / "Preset.ext").string());
  EXPECT_EQ(LoadSettingsFile(path).options, o);

  std::filesystem::remove(dir / "Preset.ext");
  EXPECT_EQ(LoadSettingsFile(path).options, Options{});
  EXPECT_TRUE(LoadSettingsFile(path).options.RzCheckBoxExif);

  const std::string junk = "# a comment\nFormName.RzComboBoxExisting=9\nFormSize.RzCheckBoxNoEnlarge=1\r\n"
                           "FormSize.RzCheckBoxFast=1\n"
                           "RzTrackBarJPG=5\nnonsense\nNoSuch.Control=1\nFormFormat.RzTrackBarAVIFSpeed=11\n"
                           "FormFormat.RzTrackBarWEBP=100\nFormFormat.RzComboBoxMetadata=3\n";
  test::WriteFile(dir / "Preset.ext", std::vector<uint8_t>(junk.begin(), junk.end()));
  const Options loaded = LoadSettingsFile(path).options;
  EXPECT_TRUE(loaded.RzCheckBoxNoEnlarge);
  EXPECT_TRUE(loaded.RzCheckBoxFast);
  EXPECT_TRUE(loaded.RzCheckBoxExif);  // a second file of a version before it: on
  EXPECT_EQ(loaded.RzComboBoxExisting, kExistingAsk);        // out of range: the default stays
  EXPECT_EQ(loaded.RzComboBoxMetadata, 0);                   // "сохранять все"
  EXPECT_EQ(loaded.RzTrackBarJPG, Options{}.RzTrackBarJPG);  // the record's values are the record's
  EXPECT_EQ(loaded.RzTrackBarAVIFSpeed, Options{}.RzTrackBarAVIFSpeed);
  EXPECT_EQ(loaded.RzTrackBarWEBP, 100);
  EXPECT_EQ(ExtendedSettingsPath("/a.b/Settings"), "/a.b/Settings.ext");
}

TEST(ControlTable, SetsValuesByTheirControlsNames) {
  Options o;
  struct Case { std::string name, value; };
  const Case good[] = {{"RzPageControl1", "2"},      {"FormLogotip.RzPageControl1", "0"}, {"RzTrackBarJPG", "90"},
                       {"RzChSizeProc", "1"},         {"RzEditPix", "1024"},               {"RzComboBoxFilter", "-1"},
                       {"FormName.RzWithCifry", "1"}, {"RzEditStartCifry", "-7"},          {"RzColorComboBoxLogFon", "0xFF00"}};
  for (const Case& c : good) {
    const ControlBinding* control = FindControl(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(SetControl(o, *control, c.value), std::nullopt) << c.name;
  }
  EXPECT_EQ(o.FormatPage, 2);
  EXPECT_EQ(o.LogoPage, 0);
  EXPECT_EQ(o.RzTrackBarJPG, 90);
  EXPECT_TRUE(o.RzChSizeProc);
  EXPECT_FALSE(o.RzChSizePix) << "checking a radio button unchecks its group";
  EXPECT_TRUE(o.RzWithCifry);
  EXPECT_FALSE(o.RzAddTrumb);
  EXPECT_EQ(o.RzColorComboBoxLogFon, 0xFF00u);

  const Case bad[] = {{"RzTrackBarJPG", "0"},  {"RzTrackBarJPG", "abc"}, {"RzChSizePix", "2"},
                      {"RzPageControl1", "12"}, {"RzComboBoxFilter", "8"}, {"RzColorComboBoxLogFon", "0x1FFFFFFFF"}};
  for (const Case& c : bad) EXPECT_NE(SetControl(o, *FindControl(c.name), c.value), std::nullopt) << c.name << "=" << c.value;
  EXPECT_EQ(FindControl("NoSuchControl"), nullptr);
  EXPECT_EQ(FindControl("FormSize.RzTrackBarJPG"), nullptr);
  // No two controls share a place in the record or a field of the options.
  const auto table = ControlTable();
  for (size_t i = 0; i < table.size(); ++i)
    for (size_t j = i + 1; j < table.size(); ++j) {
      EXPECT_FALSE(table[i].offset >= 0 && table[i].offset == table[j].offset) << table[i].name << " " << table[j].name;
      EXPECT_FALSE(table[i].field == table[j].field) << table[i].name << " " << table[j].name;
    }
}

}  // namespace
}  // namespace ravlo
