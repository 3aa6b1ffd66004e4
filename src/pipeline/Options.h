// Options: every value the batch reads from the dialogs, held as the controls hold it (checked states,
// edit texts, item and page indexes, slider positions) and named after the controls. The dialogs, the
// settings file, ravlo-batch and the tests all read and write this one struct. Texts are UTF-8.
// Defaults are the dialogs' designed states, stated only here (ranges, items: Controls.h, ControlLists.h).
#pragma once
#include <cstdint>
#include <string>

namespace ravlo {

struct Options {
  // Image size dialog (FormSize): one radio button of the group is checked.
  bool RzNoChSize = false;
  bool RzChSizePix = true;
  bool RzChSizeProc = false;
  bool RzChSizeSm = false;
  bool RzChSizeMm = false;
  bool RzChSizePol = false;
  std::string RzEditPix = "200";
  std::string RzEditProc = "20";
  std::string RzEditSm = "10";
  std::string RzEditMm = "100";
  std::string RzEditWith = "200";
  std::string RzEditHight = "200";
  // "Не увеличивать": a picture already inside the requested size keeps its size (it is still sharpened).
  bool RzCheckBoxNoEnlarge = false;
  // "Быстрое уменьшение (приблизительно)": a JPEG made at least twice smaller is decoded the library's quicker
  // way, and one made much smaller at 1/2, 1/4 or 1/8 of its size (DraftApplies and DraftReduction in
  // TargetSize.h), then resized. Faster, not bit-exact.
  bool RzCheckBoxFast = false;
  // "Поворачивать по EXIF": a picture stored turned or mirrored (its EXIF orientation, or the turn of an AVIF)
  // is turned upright as it is loaded, before the size rule.
  bool RzCheckBoxExif = true;

  // Output name dialog (FormName).
  bool RzNoChName = false;
  bool RzAddTrumb = true;
  bool RzChPorNumber = false;
  bool RzWithCifry = false;
  bool RzWithCifryCherez = false;
  bool RzAddWord = false;
  bool RzChWordAddNumber = false;
  std::string RzEditStartCifry;
  std::string RzEditStartCyfryCherez;
  std::string RzEditCherez;
  std::string RzEditAddWord;
  std::string RzEditAddWordAndCifru;
  // "При совпадении имён": what an existing output file gets (ExistingFileRule).
  int RzComboBoxExisting = 0;

  // Output format dialog (FormFormat).
  int FormatPage = 0;          // active page of FormFormat.RzPageControl1 (OutputFormats.h); -1 none
  int RzComboBoxFilter = -1;   // item of kFilterItems (ControlLists.h); -1, designed: shows "Без фильтра"
  int RzChet = 1;              // sharpness slider position (its range and shown number: the control table)
  int RzTrackBarJPG = 75;      // JPEG quality
  bool RzRadioButtonBMP1bit = false;
  bool RzRadioButtonBMP4bits = false;
  bool RzRadioButtonBMP8bits = false;
  bool RzRadioButtonBMP16bits = false;
  bool RzRadioButtonBMP24bits = true;
  bool RzRadioButtonBMP32bits = false;
  int RzTrackBarPNG = 5;       // PNG compression level
  bool RzRadioButtonTGA1bit = false;
  bool RzRadioButtonTGA4bit = false;
  bool RzRadioButtonTGA8bit = false;
  bool RzRadioButtonTGA16bit = false;
  bool RzRadioButtonTGA24bit = true;
  bool RzRadioButtonTGA32bit = false;
  bool RzCheckBoxTGARLE = true;
  bool RzRadioButton16Colors = false;
  bool RzRadioButton256Colors = true;
  int RzComboBoxGIFCompr = 0;      // item of kGifCompressionItems (ControlLists.h)
  int RzComboBoxGIFDither = 5;     // item of kGifDitherItems
  int RzComboBoxGIFReduction = 6;  // item of kGifPaletteItems
  int RzTrackBarWEBP = 75;         // lossless: the effort
  bool RzCheckBoxWEBPLossless = false;
  int RzTrackBarAVIF = 60;
  int RzTrackBarAVIFSpeed = 6;     // slowest .. fastest
  // "Метаданные:": what of the source's EXIF, XMP and ICC profile the outputs that have room for them carry
  // (an item of kMetadataItems: "сохранять все", "все, кроме GPS", "не сохранять").
  int RzComboBoxMetadata = 0;

  // Main window (FormGl): the folders the settings keep.
  std::string SourceFolder;  // RzEditInput's text; the source chooser's initial folder
  std::string DestFolder;    // the destination chooser's selected folder

  // Logo dialog (FormLogotip).
  std::string LogoFile;      // file name of OpenPictureDialogLog
  bool RzRadioButtonLogVL = false;
  bool RzRadioButtonLogNL = true;
  bool RzRadioButtonLogVP = false;
  bool RzRadioButtonLogNP = false;
  bool RzRadioButtonLogCenter = false;
  int RzTrackBarLogTransparent = 0;
  int RzTrackBarLogRotate = 0;
  int LogoPage = 1;          // active page of FormLogotip.RzPageControl1: 0 picture, 1 text
  std::string RzEditTextLogotipa = "Тест";
  int RzComboBoxFontSize = 8;
  std::string RzFontComboBoxFont = "Arial";
  int RzComboBoxStyle = -1;
  int RzColorComboBoxColor = 10;
  bool RzRadioButtonNoSizeLogotip = true;
  bool RzRadioButtonSizeLogotip = false;
  std::string RzEditSizeLogotip = "50";
  bool RzCheckBoxLogoOutImage = false;
  bool RzRadioButtonOutImageBottem = true;
  bool RzRadioButtonOutImageRight = false;
  bool LogAddFon = false;
  uint32_t RzColorComboBoxLogFon = 0;  // colour value 0x00BBGGRR
  bool RzCheckBoxLogotip = false;
  int RzTrackBarLogX = 0;    // not kept in the settings file
  int RzTrackBarLogY = 0;

  // The notices' "Больше не спрашивать до конца процесса" boxes (unchecked by Start before each batch).
  bool RzCheckBoxWarning = false;
  bool RzCheckBoxWarningLog = false;

  friend bool operator==(const Options&, const Options&) = default;
};

// The items of "При совпадении имён".
enum ExistingFileRule { kExistingAsk = 0, kExistingReplace = 1, kExistingKeep = 2, kExistingRename = 3 };

// The strict integer conversion of the dialogs' number texts: an optional sign, then decimal digits only,
// within 32 bits. Throws ConversionError otherwise (empty, blanks, "2.5", ".").
int StrToInt(const std::string& text);

}  // namespace ravlo
