/*
 * Turns the arguments of convert into a request and the request into dialog options.
 * ParseConvertArgs reads the command line into a ConvertRequest and only queues option changes, in
 * the order given. Convert then loads the settings file, if any, and passes each queued change to
 * ApplyChange, so flags win over the file and a later flag over an earlier one. CheckOptions must
 * run after the last change, because it judges the combined result. One table of friendly flags
 * drives both parsing and help, and the ranges, defaults and item names in the help come from the
 * control tables.
 */
#include "cli/ConvertFlags.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <map>

#include "cli/FlagParsers.h"
#include "pipeline/OutputFormats.h"
#include "logo/Logo.h"
#include "pipeline/ControlLists.h"
#include "pipeline/Controls.h"
#include "platform/OpenFile.h"

namespace ravlo::cli {

namespace {

// The help's sections: the convert options, then the logo's.
enum class Section { Convert, Logo };

// One friendly flag: its value's settings of the dialogs' controls come from its parser. Its help is drawn
// from the tables where it names what they hold: @MIN@, @MAX@ and @DEFAULT@ stand for the range and
// designed value of its control (as the dialog shows them), and a list's placeholder (@FORMATS@, @FILTERS@,
// @DITHERS@, @METADATA@, @PALETTES@, @POSITIONS@, @FONTSIZES@, @COLOURS@) for the names of that list's items, the
// designed one marked "(the default)".
struct FriendlyFlag {
  // Matched exactly, dashes included.
  const char* flag;
  // Chooses the help section the row is printed in, and is also what IsLogoFlag tests.
  Section section;
  const char* value;  // the value's placeholder in the help; nullptr: a switch, given without a value
  const char* help;   // nullptr: a spelling not listed
  // Gets the flag as typed and its value, and fills a list of control names with their texts or
  // returns an error. It does not touch the options; ApplyChange does that with the list.
  FlagParser parse;
  // Described needs it for a range, a default or the font sizes. @FORMATS@ and @POSITIONS@ are
  // filled without it, so those rows leave it null.
  const char* control = nullptr;  // the control the placeholders of its help read
};

// Help rows appear in this order within their section. A row added here is parsed, applied and
// listed with no change to ParseConvertArgs, provided that its name is not one that function
// handles itself. A help text may use only placeholders that Described fills, and it needs the
// matching control where the placeholder reads one.
const FriendlyFlag kFriendlyFlags[] = {
    {"--format", Section::Convert, "F", "@FORMATS@", FormatValue},
    {"--quality", Section::Convert, "N", "JPEG, WebP and AVIF quality @MIN@..@MAX@", QualityValue, "RzTrackBarJPG"},
    {"--png-level", Section::Convert, "N", "PNG compression level @MIN@..@MAX@", PngLevelValue, "RzTrackBarPNG"},
    {"--bits", Section::Convert, "N", "BMP and TGA depth: 1, 4, 8, 16, 24 or 32", BitsValue},
    {"--colors", Section::Convert, "N", "icon colours: 16 or 256", ColorsValue},
    {"--dither", Section::Convert, "NAME", "GIF dithering: @DITHERS@", DitherValue, "RzComboBoxGIFDither"},
    {"--palette", Section::Convert, "NAME", "GIF palette: @PALETTES@", PaletteValue, "RzComboBoxGIFReduction"},
    {"--size", Section::Convert, "S",
     "N (pixels, keeping proportions), N% (percent), Ncm, Nmm, WxH (exact size in pixels),\n"
     "or keep (no resizing, only conversion)",
     SizeValue},
    {"--filter", Section::Convert, "F", "@FILTERS@", FilterValue, "RzComboBoxFilter"},
    {"--sharpen", Section::Convert, "N", "sharpness @MIN@..@MAX@ (@MIN@: none)", SharpenValue, "RzChet"},
    {"--metadata", Section::Convert, "M",
     "what of the source's EXIF, XMP and ICC profile the JPEG, PNG, TIFF, WebP and AVIF outputs carry:\n"
     "@METADATA@ (no-gps: all but the GPS position); the blocks kept\n"
     "say orientation 1 and the new size, and the EXIF thumbnail is left out",
     MetadataValue, "RzComboBoxMetadata"},
    {"--auto-rotate", Section::Convert, "yes|no",
     "turn a picture stored turned or mirrored upright by its EXIF orientation (the turn of an\n"
     "AVIF file) before the size rule: yes (the default) or no (keep it as stored)",
     AutoRotateValue},
    {"--name", Section::Convert, "R",
     "keep (the source's name), thumb (name_thumb), number (1, 2, 3, ...),\n"
     "number:START (START, START+1, ...), number:START:SKIP (every SKIP+1: the name dialog's\n"
     "\"через\" field), suffix:WORD (name_WORD), word:WORD (WORD_1, WORD_2, ...)",
     NameValue},
    {"--fast", Section::Convert, nullptr,
     "decode a JPEG made at least twice smaller the quicker, less exact way, and one made much smaller at 1/2 "
     "or 1/4 or 1/8 of its size (keeping 2.5 times the new size), and resize from there: faster; the result "
     "is close to the exact one but not bit-exact",
     FastValue},
    {"--logo", Section::Logo, "FILE", "a picture logo (BMP, JPEG, GIF, TGA, TIFF, PCX, PNG, PSD/PDD, PSP, WMF/EMF)",
     LogoFileValue},
    {"--logo-text", Section::Logo, "TEXT", "a text logo", LogoTextValue},
    {"--logo-position", Section::Logo, "P", "@POSITIONS@", LogoPositionValue},
    {"--logo-offset", Section::Logo, "X,Y", "the offsets from the corner in pixels (lowered to what the image leaves)",
     LogoOffsetValue},
    {"--logo-transparency", Section::Logo, "N", "@MIN@ (opaque) .. @MAX@ (invisible), default @DEFAULT@",
     LogoTransparencyValue, "RzTrackBarLogTransparent"},
    {"--logo-rotate", Section::Logo, "D", "@MIN@..@MAX@ degrees clockwise (on the image; strips ignore it)",
     LogoRotateValue, "RzTrackBarLogRotate"},
    {"--logo-size", Section::Logo, "S", "N% (the logo's longer side as a percentage of the image's) or original",
     LogoSizeValue},
    {"--logo-font", Section::Logo, "NAME", "the text's font (default @DEFAULT@)", LogoFontValue, "RzFontComboBoxFont"},
    {"--logo-font-size", Section::Logo, "PT", "@FONTSIZES@", LogoFontSizeValue, "RzComboBoxFontSize"},
    {"--logo-style", Section::Logo, "S", "regular, bold, italic or underline", LogoStyleValue},
    {"--logo-colour", Section::Logo, "C", "the text's colour: @COLOURS@, or one of them as #RRGGBB", LogoColourValue,
     "RzColorComboBoxColor"},
    {"--logo-color", Section::Logo, "C", nullptr, LogoColourValue},
    {"--logo-background", Section::Logo, "C", "an opaque background behind the text: a colour name or any #RRGGBB",
     LogoBackgroundValue},
    {"--logo-strip", Section::Logo, "S",
     "bottom or right: a white strip added to the image carries the logo; none: on the image", LogoStripValue},
};

// Returns a pointer into the static table, so it stays valid for the whole run, or null for a name
// not in the table. Options such as --out and --jobs have no row here and give null.
const FriendlyFlag* FindFriendly(const std::string& flag) {
  for (const FriendlyFlag& f : kFriendlyFlags)
    if (flag == f.flag) return &f;
  return nullptr;
}

// Sets a control by name or returns the error text.
std::optional<std::string> Set(Options& o, const std::string& name, const std::string& value) {
  // The lookup comes first so that a misspelt name gets an error pointing to --controls. Whether
  // the value suits the control is left to SetControl, whose error text is passed on.
  const ControlBinding* c = FindControl(name);
  if (!c) return "no control is named '" + name + "' (--controls lists them)";
  return SetControl(o, *c, value);
}

// "a, b (the default), c or d": a list's names, the item `designed` marked; `last` joins the last name.
template <class List>
std::string NamesOf(const List& items, int designed, const char* last = " or ") {
  std::string s;
  // `left` counts the separators still to come. With three names from ItemNames it starts at 2:
  // the second name lowers it to 1 and gets a comma, the third lowers it to 0 and gets `last`. The
  // first name gets no separator and leaves the count alone.
  int index = 0, left = static_cast<int>(ItemNames(items).size()) - 1;
  for (const auto& item : items) {
    if (item.flag) {
      s += std::string(s.empty() ? "" : --left == 0 ? last : ", ") + item.flag;
      if (index == designed) s += " (the default)";
    }
    // Counts items without a flag name too, since `designed` is a position in the whole list and
    // not among the printed names.
    ++index;
  }
  return s;
}

// The designed item of a list box, or of a radio group whose buttons are a list's values.
int DesignedItem(const ControlBinding* c) {
  // Reads the item from freshly constructed Options, which hold the designed defaults, so a loaded
  // settings file does not change the help. The -1 for a missing control or another kind matches
  // no index, and NamesOf then marks nothing.
  return c && c->kind == ControlKind::List ? Options().*std::get<int Options::*>(c->field) : -1;
}
template <class List>
int DesignedButton(const List& items) {
  // Here each item's value is the name of a radio button's control. The name must exist in the
  // control table and belong to a bool field, as the result of FindControl is dereferenced
  // unchecked. The first button ticked in the defaults gives the index.
  int index = 0;
  for (const auto& item : items) {
    if (Options().*std::get<bool Options::*>(FindControl(item.value)->field)) return index;
    ++index;
  }
  return -1;
}

// Replaces every occurrence, searching from the start again after each one. `with` must therefore
// not contain `what`, or the loop would not end.
void Replace(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
}

// A row's help with its placeholders filled from the tables.
std::string Described(const FriendlyFlag& f) {
  // The row must have a help text; SectionHelp skips those without one before calling this.
  std::string help = f.help;
  const ControlBinding* c = f.control ? FindControl(f.control) : nullptr;
  // Number controls get the minimum, maximum and default as the dialog shows them, which is how
  // the user types them. A control with another type of field has no range to show, so only its
  // default is filled in, as text.
  if (c && std::holds_alternative<int Options::*>(c->field)) {
    Replace(help, "@MIN@", std::to_string(ShownMin(*c)));
    Replace(help, "@MAX@", std::to_string(ShownMax(*c)));
    Replace(help, "@DEFAULT@", std::to_string(ShownDefault(*c)));
  } else if (c) {
    Replace(help, "@DEFAULT@", ControlValueText(Options(), *c));
  }
  // The lists below are built for every row, whatever its control is, and dropped when the row
  // lacks the placeholder. That is why they have to cope with a null control.
  std::vector<std::string> formats, sizes;
  for (const OutputFormat& format : OutputFormats()) formats.push_back(format.cli_names[0]);
  Replace(help, "@FORMATS@", JoinedOr(formats));
  Replace(help, "@FILTERS@",
          NamesOf(kFilterItems, DesignedItem(c), ", ") + ", or the index 0.." + (c ? std::to_string(c->max) : ""));
  Replace(help, "@DITHERS@", NamesOf(kGifDitherItems, DesignedItem(c)));
  Replace(help, "@METADATA@", NamesOf(kMetadataItems, DesignedItem(c)));
  Replace(help, "@PALETTES@", NamesOf(kGifPaletteItems, DesignedItem(c)));
  Replace(help, "@POSITIONS@", NamesOf(kLogoPositionItems, DesignedButton(kLogoPositionItems)));
  Replace(help, "@COLOURS@", NamesOf(kLogoListColourItems, DesignedItem(c), ", "));
  // Unlike the lists above, this one dereferences the control, so it runs only for a row that asks
  // for it, and such a row must name its control. The items are positions in the size list, turned
  // into points for the reader.
  if (help.find("@FONTSIZES@") != std::string::npos) {
    for (int item = c->min; item <= c->max; ++item)
      sizes.push_back(std::to_string(FontPointsOfItem(item)) + (item == DesignedItem(c) ? " (the default)" : ""));
    Replace(help, "@FONTSIZES@", JoinedOr(sizes));
  }
  return help;
}

// The help's width: a longer line of a row breaks after its last comma (or blank) that fits.
constexpr size_t kHelpWidth = 110;

// Keeps the line breaks already in the text and adds more where a line exceeds `room`, counted in
// bytes. The continuation lines are not indented here; SectionHelp does that.
std::string Wrapped(const std::string& text, size_t room) {
  std::string out;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (line.size() > room) {
      // After the last comma that fits, else at the last blank.
      size_t cut = line.rfind(", ", room - 1);
      // With room 10, "aaa, bbb, ccc" has its last fitting comma at 8, so cut becomes 9: "aaa,
      // bbb," goes out and the blank at 9 is dropped, leaving "ccc". The comma stays on the upper
      // line.
      cut = cut != std::string::npos && cut > 0 ? cut + 1 : line.find_last_of(' ', room);
      // A word longer than the room has no place to break. Leaving the loop keeps it whole on an
      // overlong line; going on would make no progress.
      if (cut == std::string::npos || cut == 0) break;
      out += line.substr(0, cut) + "\n";
      line.erase(0, cut + 1);
    }
    out += line;
    if (end < text.size()) out += "\n";
    // Steps past the line break. For the last line `end` is the text's size, so this passes the
    // loop's bound and ends it.
    start = end + 1;
  }
  return out;
}

// Holds the options that ParseConvertArgs handles by name, as does the tail; the table's rows are
// printed between the two. Their text is aligned by hand to the 22 columns HelpText passes to
// SectionHelp, so the two must change together.
constexpr const char* kHelpHead = R"(Usage: ravlo-batch convert [OPTIONS] --out DIR FILE...

Converts every FILE as the window's Start button does: load, resize, sharpen, stamp the logo and write into
DIR under the name the name rule gives, in the chosen format. The options are the dialogs' values: from a
settings file (--settings) or the dialogs' designed defaults (JPEG at quality @QUALITY@, @PIXELS@ pixels on the longer
side, names with "_thumb"), then changed by the flags below, in the order given.

Options:
  --settings FILE     start from a settings file (Settings.dat) instead of the designed defaults
  --set NAME=VALUE    set one dialog value by its control's name, e.g. RzTrackBarJPG=90, RzEditPix=1024,
                      RzComboBoxFilter=5, RzChSizePix=1, FormLogotip.RzPageControl1=0 (the bare
                      RzPageControl1 is the output format's page). Booleans are 0 or 1; checking a radio
                      button unchecks the others of its group; texts are taken as typed.
                      --controls lists every name.
)";

// Printed as it stands: HelpText fills placeholders in the head only, so one written here would
// reach the user unfilled.
constexpr const char* kHelpTail = R"(  --overwrite MODE    what to do with an existing output file: no (keep it and report the file as skipped;
                      the default), yes (replace it), ask (a question on standard input: y, n, or a for yes
                      to this and every later file), rename (write "name (2).ext", "name (3).ext", ...: the
                      first free name, taken atomically)
  --no-enlarge        a picture already inside the requested size keeps its size (still sharpened,
                      stamped and converted)
  --recursive, -r     a folder among the files stands for every picture below it, and the output keeps
                      the tree: SRC/a/b/x.jpg is written to DIR/a/b/x_thumb.jpg (without it, a folder
                      stands for the pictures directly inside it, written into DIR). Only files whose
                      content a reader recognises are taken; the others are listed as ignored
  --files-from FILE   convert the files listed in FILE too, one a line ('-': standard input), after
                      those named on the command line
  --null              the list's names end with a zero byte instead of a new line (find -print0)
  --shard K/N         convert only the K-th of N shards of the whole list: its files at places K, K+N,
                      K+2N, ... Each gets the name and number it gets in a run of the whole list, so N
                      runs (on N machines) together write what one would
  --report FILE       add one JSON line per file to FILE as each file ends (source, output, status,
                      reason, sizes in pixels and bytes, milliseconds)
  --stop-on-failure   end the batch at the first file that fails (by default the batch goes on)
  --jobs N            files worked on at once (default: the processors this program may use; 1: one
                      after another); the results, names, report and questions are the same for any N
  --out DIR           the destination folder (must exist)
  --controls          list every control name with its kind, range and default, and exit
  --help              this text

Output: one line per file on standard output (written, skipped or failed, with the reason), then the
counts. On a terminal a progress line is shown on standard error. Ctrl-C ends the batch after the current
file. Exit status: 0 when every file was written, 1 when any file was skipped or failed, 2 for bad usage.
)";

}  // namespace

namespace {

// The rows of one section, each flag and its value in a column of the given width.
std::string SectionHelp(Section section, size_t width) {
  std::string help;
  for (const FriendlyFlag& f : kFriendlyFlags) {
    if (f.section != section || !f.help) continue;
    std::string lead = std::string("  ") + f.flag + (f.value ? std::string(" ") + f.value : "");
    // Leaves at least one blank before the text. "  --auto-rotate yes|no" is already 22 characters
    // long, so with width 22 it is padded to 23 and its first line starts one column later than
    // the following ones.
    lead.resize(std::max(width, lead.size() + 1), ' ');
    const std::string text = Wrapped(Described(f), kHelpWidth - width);
    help += lead;
    for (char c : text) {
      help += c;
      // Indents the lines after a break to the text column, which is why the text was wrapped to
      // the help's width less this column.
      if (c == '\n') help.append(width, ' ');
    }
    help += "\n";
  }
  return help;
}

}  // namespace

std::string LogoFlagsHelp() {
  return "Logo options (--logo and --logo-text tick \"Наносить логотип\"):\n" + SectionHelp(Section::Logo, 24);
}

bool IsLogoFlag(const std::string& flag) {
  // Also true for --logo-color, which the help does not list. The flag must come without "=value",
  // as the lookup compares the whole text.
  const FriendlyFlag* f = FindFriendly(flag);
  return f && f->section == Section::Logo;
}

std::string HelpText() {
  // The head's designed values, from the control table.
  std::string head = kHelpHead;
  // The control is dereferenced unchecked, so this name has to stay in the control table.
  Replace(head, "@QUALITY@", std::to_string(ShownDefault(*FindControl("RzTrackBarJPG"))));
  Replace(head, "@PIXELS@", Options().RzEditPix);
  return head + SectionHelp(Section::Convert, 22) + kHelpTail + "\n" + LogoFlagsHelp();
}

// Returns the request, or the error text for the first argument that is wrong. Values that belong
// to dialog controls are not checked here; that happens in ApplyChange, once the settings file has
// been loaded.
std::variant<ConvertRequest, std::string> ParseConvertArgs(const std::vector<std::string>& args) {
  ConvertRequest r;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // A lone "-" and an empty argument count as files, and after "--" everything does, so that
    // names beginning with a dash can be given.
    if (options_done || a.size() < 2 || a[0] != '-' || a == "-") {
      r.files.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    // Returns at once, so the arguments after it are not looked at, while an error before it has
    // already been returned.
    if (a == "--help" || a == "-h") {
      r.action = ConvertRequest::Action::Help;
      return r;
    }
    if (a == "--controls") {
      r.action = ConvertRequest::Action::Controls;
      return r;
    }
    if (a == "--stop-on-failure") {
      r.keep_going = false;
      continue;
    }
    if (a == "--null") {
      r.null_separated = true;
      continue;
    }
    if (a == "--recursive" || a == "-r") {
      r.recursive = true;
      continue;
    }
    if (a == "--no-enlarge") {
      // Queued like a typed --set, so it keeps its place in the order: a later --set
      // RzCheckBoxNoEnlarge=0 undoes it.
      r.changes.emplace_back("--set", "RzCheckBoxNoEnlarge=1");
      continue;
    }
    // Takes switches given plainly. One written with "=value" does not match the table here and is
    // refused below, after the split.
    if (const FriendlyFlag* f = FindFriendly(a); f && !f->value) {
      r.changes.emplace_back(a, "");
      continue;
    }
    std::string value;
    const size_t eq = a.find('=');
    // Splits at the first "=" only: --set=RzTrackBarJPG=90 becomes --set with the value
    // RzTrackBarJPG=90. Arguments with a single dash are not split.
    const bool has_value = eq != std::string::npos && a.rfind("--", 0) == 0;
    if (has_value) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    const FriendlyFlag* friendly = FindFriendly(a);
    if (friendly && !friendly->value) return a + " takes no value";
    const bool valued = a == "--settings" || a == "--set" || a == "--out" || a == "--overwrite" || a == "--jobs" ||
                        a == "--files-from" || a == "--shard" || a == "--report" || friendly;
    if (!valued) return "unknown option '" + a + "'";
    if (!has_value) {
      if (i + 1 >= args.size()) return a + " needs a value";
      // The next argument is taken whatever it looks like, which lets "--files-from -" mean
      // standard input.
      value = args[++i];
    }
    if (a == "--settings") r.settings_file = value;
    else if (a == "--out") r.out = value;
    else if (a == "--jobs") {
      char* end = nullptr;
      errno = 0;
      const long jobs = std::strtol(value.c_str(), &end, 10);
      // Each test catches a different input: an empty value, where strtol stops on the closing
      // zero as it does after a good number; trailing text such as "8x"; a number too big for
      // long; and one out of range.
      if (value.empty() || *end || errno || jobs < 1 || jobs > 64) return std::string("--jobs takes a number from 1 to 64");
      r.jobs = static_cast<int>(jobs);
    } else if (a == "--overwrite") {
      if (value == "no") r.overwrite = Overwrite::No;
      else if (value == "yes") r.overwrite = Overwrite::Yes;
      else if (value == "ask") r.overwrite = Overwrite::Ask;
      else if (value == "rename") r.overwrite = Overwrite::Rename;
      else return std::string("--overwrite takes ask, yes, no or rename");
      // Queues the list's setting for every mode, not just for rename, so that --overwrite no also
      // clears a rename choice from the settings file or from an earlier --overwrite.
      r.changes.emplace_back("--set", value == "rename" ? "RzComboBoxExisting=3" : "RzComboBoxExisting=0");
    } else if (a == "--files-from") {
      r.files_from = value;
    } else if (a == "--report") {
      if (value.empty()) return std::string("--report needs a file name");
      r.report = value;
    } else if (a == "--shard") {
      const size_t slash = value.find('/');
      char* end = nullptr;
      const long k = slash == std::string::npos ? 0 : std::strtol(value.c_str(), &end, 10);
      // The first number must end exactly at the slash. For "2/5" the slash is at 1, strtol stops
      // there with k = 2, and n is then read as 5; "2x/5" stops too early and is refused.
      const bool k_ok = slash != std::string::npos && end == value.c_str() + slash && slash > 0;
      const long n = k_ok ? std::strtol(value.c_str() + slash + 1, &end, 10) : 0;
      // k_ok is tested first because `end` is null when there is no slash. Overflow needs no errno
      // here: strtol then returns the largest or smallest long, which the bounds refuse. The limit
      // on n also makes both casts to int below fit.
      if (!k_ok || *end || slash + 1 == value.size() || n < 1 || n > 1000000 || k < 1 || k > n)
        return "--shard takes K/N with 1 <= K <= N, not '" + value + "'";
      r.shard = static_cast<int>(k);
      r.shards = static_cast<int>(n);
    } else {
      // --set and the friendly flags end here with their values still unparsed.
      r.changes.emplace_back(a, value);
    }
  }
  return r;
}

// Appends to `files`, so listed names follow those from the command line; on a read error `files`
// is left as it was. Empty names are skipped, and a last name without an end mark still counts.
std::optional<std::string> ReadFileList(const std::string& from, bool null_separated, std::vector<std::string>& files) {
  std::string bytes;
  if (from == "-") {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) bytes.append(buf, n);
    if (std::ferror(stdin)) return std::string("cannot read the list of files from standard input");
  } else {
    // Opened without waiting on a pipe that nobody writes to.
    std::string reason;
    if (!ReadRegularFile(from, bytes, reason)) return "cannot read the list of files " + from + ": " + reason;
  }
  const char end = null_separated ? '\0' : '\n';
  for (size_t at = 0; at < bytes.size();) {
    size_t stop = bytes.find(end, at);
    if (stop == std::string::npos) stop = bytes.size();
    std::string name = bytes.substr(at, stop - at);
    // Lists with CR LF line ends would otherwise give names ending in a carriage return. With
    // --null the byte is kept, since it can be part of a name.
    if (!null_separated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) files.push_back(std::move(name));
    at = stop + 1;
  }
  return std::nullopt;
}

// Places count from 0 while k counts from 1: for count 10, k 2 and n 4 the result is 1, 5, 9.
// Needs 1 <= k <= n, which the parser ensures; n = 0 would never advance. A k beyond count gives
// an empty shard, which Convert accepts.
std::vector<size_t> ShardPlaces(size_t count, int k, int n) {
  std::vector<size_t> places;
  for (size_t i = static_cast<size_t>(k - 1); i < count; i += static_cast<size_t>(n)) places.push_back(i);
  return places;
}

std::optional<std::string> ApplyChange(Options& o, const std::string& flag, const std::string& value) {
  if (flag == "--set") {
    // Only the first "=" separates, so the value may contain more of them or be empty; an empty
    // name is refused.
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, not '" + value + "'";
    return Set(o, value.substr(0, eq), value.substr(eq + 1));
  }
  const FriendlyFlag* f = FindFriendly(flag);
  if (!f) return "unknown option '" + flag + "'";
  // The whole value is parsed before any control is set, so a parser's error leaves the options
  // untouched. An error from Set can come after earlier settings of the same flag were applied;
  // Convert gives up the run on any error, so those are not used.
  ControlSettings settings;
  if (auto error = f->parse(flag, value, settings)) return error;
  for (const auto& [control, text] : settings)
    if (auto error = Set(o, control, text)) return flag + ": " + *error;
  return std::nullopt;
}

// Finds what single changes cannot show, such as a radio group left with no button ticked, so that
// the run stops before the batch starts. Returns the first problem found, or nothing.
std::optional<std::string> CheckOptions(const Options& o) {
  std::map<int, bool> checked;
  std::map<int, std::string> first;
  for (const ControlBinding& c : ControlTable()) {
    if (c.kind != ControlKind::Radio) continue;
    // Gathers, for each group, whether any button is ticked. The first button's name is kept
    // beside it, to tell the user which group the error is about.
    checked[c.group] = checked[c.group] || o.*std::get<bool Options::*>(c.field);
    if (!first.count(c.group)) first[c.group] = std::string(c.dialog) + "." + c.name;
  }
  for (const auto& [group, any] : checked)
    if (!any) return "no radio button of the group of " + first[group] + " is checked";
  if (!OutputFormatOfPage(o.FormatPage))
    return "no output format is chosen (FormFormat.RzPageControl1 is " + std::to_string(o.FormatPage) + ")";
  // Uses the throwing StrToInt as the test and discards the number; the options keep the text.
  auto number = [](const std::string& field, const std::string& text) -> std::optional<std::string> {
    try {
      StrToInt(text);
    } catch (const ConversionError&) {
      return field + " must be a whole number, not '" + text + "'";
    }
    return std::nullopt;
  };
  // Only the fields that the ticked name rule uses are checked, so a bad number left in another
  // rule's field does not stop the run.
  if (o.RzWithCifry) return number("RzEditStartCifry", o.RzEditStartCifry);
  if (o.RzWithCifryCherez) {
    if (auto e = number("RzEditStartCyfryCherez", o.RzEditStartCyfryCherez)) return e;
    return number("RzEditCherez", o.RzEditCherez);
  }
  if (o.RzAddWord && o.RzEditAddWord.empty()) return "RzEditAddWord must not be empty";
  if (o.RzChWordAddNumber && o.RzEditAddWordAndCifru.empty()) return "RzEditAddWordAndCifru must not be empty";
  return std::nullopt;
}

void ListControls() {
  const Options defaults;
  std::map<std::string, int> uses;
  // Counted in a pass of its own because the first of two equal names must already be printed with
  // its dialog in front.
  for (const ControlBinding& c : ControlTable()) ++uses[c.name];
  for (const ControlBinding& c : ControlTable()) {
    std::string name = uses[c.name] > 1 ? std::string(c.dialog) + "." + c.name : std::string(c.name);
    std::string kind;
    const std::string text = ControlValueText(defaults, c);
    const std::string value = c.kind == ControlKind::Text ? "\"" + text + "\"" : text;
    // INT_MAX stands for no upper limit and is shown as an open range, such as "0..".
    const std::string range = std::to_string(c.min) + ".." + (c.max == INT_MAX ? "" : std::to_string(c.max));
    switch (c.kind) {
      case ControlKind::Check: kind = "check box 0/1"; break;
      case ControlKind::Radio: kind = "radio button 0/1"; break;
      case ControlKind::Slider: kind = "slider " + range; break;
      case ControlKind::List: kind = "list item " + range + " or -1"; break;
      case ControlKind::Page: kind = "page " + std::to_string(c.min) + ".." + std::to_string(c.max); break;
      case ControlKind::Text: kind = c.capacity ? "text (" + std::to_string(c.capacity) + " kept)" : "text"; break;
      case ControlKind::Colour: kind = "colour 0x00BBGGRR"; break;
    }
    std::printf("%-40s %-12s %-28s default %s\n", name.c_str(), c.dialog, kind.c_str(), value.c_str());
  }
}

}  // namespace ravlo::cli
