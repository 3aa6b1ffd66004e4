// The input formats: one row per kind of file Ravlo reads, with its name, its masks, its byte test and
// decoder, the reader that the batch's loading step and the picture logo take for it, and its place in the
// two choosers' filters. The probe's registry (Registry.h) is the rows with a byte test, in table order;
// the loading step, the logo and both choosers look their extensions up here.
#pragma once
#include <span>
#include <string>

#include "readers/DecodedImage.h"

namespace ravlo {

// The loading step's reader for a source file's extension.
enum class BatchRoute { kNone, kGeneral, kPngSource, kIcon, kPhotoCd, kPsp };
// The picture logo's reader for the logo file's extension.
enum class LogoRoute { kNone, kGeneral, kPngLogo, kMetafile, kPsp };

enum class Chooser { kSource, kLogo };

// A run of masks in a chooser's first entry ("all supported files"), as it stands in the filter text with
// the blanks before it; runs are joined in the order of their places.
struct ChooserRun {
  int place = -1;  // -1: no run
  const char* text = nullptr;
};

// A row's part of one chooser's filter: its own entry (label and masks as the filter shows them) and its
// masks in the first entry, which may be split in two runs.
struct ChooserPlace {
  int place = -1;  // among the chooser's own entries, after the first; -1: none
  const char* label = nullptr;
  const char* masks = nullptr;
  ChooserRun all[2];
};

struct InputFormat {
  const char* name;                      // "Windows Bitmap Image"
  const char* masks;                     // the probe's masks, comma-separated ("*.bmp,*.dib")
  bool (*accepts)(Bytes head);           // the byte test on the first kProbeBytes; nullptr: not probed
  DecodedImage (*decode)(Bytes data);    // the general reader's decoder; nullptr for readers of their own
  BatchRoute batch;
  LogoRoute logo;
  ChooserPlace source_chooser;
  ChooserPlace logo_chooser;
  // Extensions the batch and the logo load by this row's routes although neither chooser offers them.
  const char* unlisted = nullptr;
};

// Every row, in probe order (rows without a byte test are skipped by the probe).
std::span<const InputFormat> InputFormats();

// The routes of an extension with its dot, compared without regard to ASCII letter case (".JpG").
BatchRoute BatchRouteOf(const std::string& extension);
LogoRoute LogoRouteOf(const std::string& extension);

// A chooser's filter, "label|masks|label|masks...", in UTF-8.
std::string ChooserFilter(Chooser chooser);

}  // namespace ravlo
