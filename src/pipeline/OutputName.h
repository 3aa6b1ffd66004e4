// Output file naming: the seven name rules of the name dialog, the running number, the output path in
// the destination folder and the rule for an existing file.
#pragma once
#include <string>

#include "pipeline/BatchError.h"
#include "pipeline/BatchHost.h"
#include "pipeline/Options.h"
#include "pipeline/OutputFormats.h"

namespace ravlo {

// The extension of a format page's files, in lower case (".jpg" .. ".jp2"); "" for a page outside the list.
std::string OutputExtension(int format_page);

// Replaces the extension of a name (the part from its last dot, when that dot comes after the last "/") by
// ext; a name without such a dot gets ext appended.
std::string ReplaceExtension(const std::string& name, const std::string& ext);

// The output file name of a source file (full path or bare name) by the checked name rule, with the running
// number seq_number and the output extension ext. Throws BatchError when no rule is checked.
std::string OutputFileName(const Options& o, const std::string& source_file, int seq_number, const std::string& ext);

// The output path: folder + "/" + name. A name that is not a plain file name in that folder (a "/" or a
// zero character, or "." and "..", as a word restored from a settings file may give) is refused with a
// BatchError, as is an empty folder: the file is then not written anywhere.
std::string OutputPath(const std::string& folder, const std::string& name);

// The existing-file rule: true when the file at path may be written. "При совпадении имён" set to replace or
// rename: true (a renamed file never replaces one). No file there: true. Set to keep: false. Otherwise (ask)
// the overwrite dialog's box "Больше не спрашивать до конца процесса" is read first (ticked: true without a
// question), then the question is asked and its answer returned.
bool MayWriteOutput(BatchHost& host, const std::string& path);

// The running number of the next file: one more under the numbering rules, and further the step field's
// integer under "Заменять с цифры ... через". Throws ConversionError for a step field that is not a number.
int NextSeqNumber(const Options& o, int seq_number);

}  // namespace ravlo
