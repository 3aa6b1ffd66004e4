// The general reader: a registry of image formats in a fixed order, each with its file-name masks, a test
// of the file's first bytes and a decoder (the rows of the input format table that have a byte test, in its
// order: InputFormats.h); the probe that picks a format by content; the single-image load.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/OpenFile.h"  // ReadWholeFile, with which the registry's users read a file to decode
#include "readers/DecodedImage.h"

namespace ravlo {

struct FormatEntry {
  std::string display_name;
  std::vector<std::string> masks;              // "*.psd", "*.pdd", ...
  bool (*accepts)(Bytes head);                 // the byte test on the file's first bytes
  DecodedImage (*decode)(Bytes data);
  std::string DefaultExtension() const;        // the first mask without "*."
};

// The registry, in registration order (the table's).
const std::vector<FormatEntry>& FormatRegistry();

// Mask matching on a file name alone: "*" any run, "?" one character, letters compared in upper case.
bool MatchesMask(const std::string& file_name, const std::string& mask);

// How many of a file's first bytes the byte tests look at.
constexpr size_t kProbeBytes = 128;

// The entry that the two passes choose for a file (its name and its first bytes), or nullptr.
const FormatEntry* ChooseFormat(const std::string& file_name, Bytes head);

// The default extension of the recognised format, or "" when no format recognises the file.
// Never fails and never waits: a file that cannot be opened or read, and anything that is not a regular
// file (a folder, named pipe, device or socket), gives "".
std::string ProbeFormat(const std::string& path);

// Probes and decodes the first image of a file; throws ImageError when the file cannot be read,
// is recognised by no format, or fails to decode.
DecodedImage LoadFirstImage(const std::string& path);

}  // namespace ravlo
