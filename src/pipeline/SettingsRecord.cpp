/*
 * Converts Options to and from a fixed-size binary record and a companion text file. Both
 * directions walk ControlTable, where a binding's kind picks the stored form and its offset the
 * place; the record passes over negative offsets, and the text takes the bindings marked
 * kExtendedValue. Loading decodes the record first and then lays the text's values over the same
 * Options, so the order matters: decoding the record yields a whole new Options.
 */
#include "pipeline/SettingsRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <variant>

#include "platform/Cp1251.h"
#include "platform/OpenFile.h"
#include "platform/SafeFile.h"

namespace ravlo {

namespace {

using K = ControlKind;
using O = Options;

// Shifts fix the byte order whatever the machine: 0x01020304 is stored as 04 03 02 01. The caller
// must keep at + 3 inside the record.
void Put32(SettingsRecord& r, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(std::span<const uint8_t, kSettingsRecordSize> r, int at) {
  // The top byte is made unsigned before its shift, because it would otherwise be promoted to int,
  // where a byte of 128 or more shifted by 24 does not fit.
  return r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<uint32_t>(r[at + 3]) << 24);
}

// The value an integer control holds after being set to v.
int Settle(const ControlBinding& c, int v) {
  // With a range of 0 to 5, a stored 9 becomes 5 on a slider but -1 on a list or page.
  if (c.kind == K::Slider) return std::clamp(v, c.min, c.max);
  if (v < c.min || v > c.max) return -1;  // lists and pages: nothing selected
  return v;
}

}  // namespace

SettingsRecord EncodeSettings(const Options& o, std::vector<std::string>* unstorable) {
  // Zeroed first, so the bytes that no control covers, and the unused tail of a text field, are 0
  // and equal options give equal records.
  SettingsRecord r{};
  for (const ControlBinding& c : ControlTable()) {
    if (c.offset < 0) continue;
    switch (c.kind) {
      case K::Check:
      case K::Radio: r[c.offset] = o.*std::get<bool O::*>(c.field) ? 1 : 0; break;
      case K::Slider:
      case K::List:
      case K::Page: Put32(r, c.offset, static_cast<uint32_t>(o.*std::get<int O::*>(c.field))); break;
      case K::Colour: Put32(r, c.offset, o.*std::get<uint32_t O::*>(c.field)); break;
      case K::Text: {
        std::string bytes;
        if (!Utf8ToCp1251(o.*std::get<std::string O::*>(c.field), bytes)) {
          bytes.clear();
          if (unstorable) unstorable->push_back(c.name);
        }
        // A text field is a length byte followed by up to capacity bytes: with a capacity of 10, a
        // text of 14 bytes is stored as the byte 10 and its first 10 characters. Windows-1251 uses
        // one byte a character, so the cut cannot split one.
        const size_t n = std::min<size_t>(bytes.size(), static_cast<size_t>(c.capacity));
        r[c.offset] = static_cast<uint8_t>(n);
        std::memcpy(r.data() + c.offset + 1, bytes.data(), n);
        break;
      }
    }
  }
  return r;
}

Options DecodeSettings(std::span<const uint8_t, kSettingsRecordSize> r) {
  Options o;
  for (const ControlBinding& c : ControlTable()) {
    if (c.offset < 0) continue;
    switch (c.kind) {
      case K::Check: o.*std::get<bool O::*>(c.field) = r[c.offset] != 0; break;
      case K::Radio:
        if (r[c.offset] != 0) CheckRadio(o, c);
        else o.*std::get<bool O::*>(c.field) = false;
        break;
      case K::Slider:
      case K::List:
      // The cast brings negative values back: a list saved with nothing selected is stored as FF
      // FF FF FF and returns as -1.
      case K::Page: o.*std::get<int O::*>(c.field) = Settle(c, static_cast<int>(Get32(r, c.offset))); break;
      case K::Colour: o.*std::get<uint32_t O::*>(c.field) = Get32(r, c.offset); break;
      case K::Text: {
        // The length byte is limited to the field, so a damaged 200 in a field of 20 reads 20
        // bytes and does not run into the next control's data.
        const size_t n = std::min<size_t>(r[c.offset], static_cast<size_t>(c.capacity));
        o.*std::get<std::string O::*>(c.field) =
            Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(r.data()) + c.offset + 1, n));
        break;
      }
    }
  }
  // A group with nothing checked (a damaged file) falls back to its designed choice.
  const Options defaults;
  // This needs a second pass, since a group can be judged only after all its buttons have been
  // decoded. The whole group is restored together, and meeting its other members later gives the
  // same result.
  for (const ControlBinding& c : ControlTable()) {
    if (c.kind != K::Radio) continue;
    bool any = false;
    for (const ControlBinding& other : ControlTable())
      if (other.kind == K::Radio && other.group == c.group && o.*std::get<bool O::*>(other.field)) any = true;
    if (!any)
      for (const ControlBinding& other : ControlTable())
        if (other.kind == K::Radio && other.group == c.group)
          o.*std::get<bool O::*>(other.field) = defaults.*std::get<bool O::*>(other.field);
  }
  return o;
}

LoadedSettings LoadSettingsFile(const std::string& path) {
  LoadedSettings result;
  std::error_code ec;
  // The error code form does not throw; a path whose status cannot be determined also counts as
  // missing.
  if (!std::filesystem::exists(path, ec)) {
    result.state = SettingsFileState::Missing;
    return result;
  }
  // Opened without waiting: a named pipe or device in its place is refused, not waited on.
  std::string reason;
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) {
    result.state = SettingsFileState::Unreadable;
    result.detail = "cannot open " + path + ": " + reason;
    return result;
  }
  SettingsRecord r{};
  size_t got = 0;
  bool failed = false;
  // A read may deliver less than was asked for, so the loop goes on until the record is full, the
  // file ends or an error comes.
  while (got < r.size()) {
    const ssize_t n = ::read(fd, r.data() + got, r.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file and an error both stop the loop, but only the error sets failed; a short file is
    // thus told as TooShort and not as Unreadable.
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Tested before the length, because an error part of the way also leaves got below the record's
  // size.
  if (failed) {
    result.state = SettingsFileState::Unreadable;
    result.detail = "cannot read " + path;
    return result;
  }
  if (got < r.size()) {
    result.state = SettingsFileState::TooShort;
    result.detail = path + " holds " + std::to_string(got) + " bytes, not a whole settings record of " +
                    std::to_string(kSettingsRecordSize);
    return result;
  }
  result.options = DecodeSettings(r);
  result.state = SettingsFileState::Loaded;
  // The second file, when there is one and it can be read without waiting.
  const std::string ext = ExtendedSettingsPath(path);
  std::string text;
  // A second file that is absent or unreadable changes neither the state nor the options already
  // decoded.
  if (ReadRegularFile(ext, text, reason)) DecodeExtendedSettings(text, result.options);
  return result;
}

std::string ExtendedSettingsPath(const std::string& record_path) {
  const size_t slash = record_path.find_last_of('/');
  const size_t dot = record_path.find_last_of('.');
  // The dot must lie in the last component and not open it: "dir/rec.dat" gives "dir/rec.ext", but
  // "dir/.dat" gives "dir/.dat.ext" and "a.b/rec" gives "a.b/rec.ext".
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ext ? record_path.substr(0, dot) : record_path) + ".ext";
}

std::string EncodeExtendedSettings(const Options& o) {
  std::string text =
      "# Ravlo: the settings that Settings.dat has no room for, one Dialog.Control=value a line.\n";
  for (const ControlBinding& c : ControlTable()) {
    if (c.offset != kExtendedValue) continue;
    text += std::string(c.dialog) + "." + c.name + "=" + ControlValueText(o, c) + "\n";
  }
  return text;
}

void DecodeExtendedSettings(const std::string& text, Options& o) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline; at then passes the end of the text and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first '=' splits the line, so a value may hold more of them: "A.B=x=y" sets "x=y".
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const ControlBinding* c = FindControl(line.substr(0, eq));
    // Only the values of this file: a line cannot change what the record holds.
    if (c && c->offset == kExtendedValue) (void)SetControl(o, *c, line.substr(eq + 1));
  }
}

// A text that cannot be stored does not stop the save; its control's name is returned once both
// files are written.
std::vector<std::string> SaveSettingsFile(const std::string& path, const Options& o) {
  std::vector<std::string> unstorable;
  const SettingsRecord r = EncodeSettings(o, &unstorable);
  WriteFileSafely(path, r);
  const std::string ext = EncodeExtendedSettings(o);
  WriteFileSafely(ExtendedSettingsPath(path), std::span(reinterpret_cast<const uint8_t*>(ext.data()), ext.size()));
  return unstorable;
}

}  // namespace ravlo
