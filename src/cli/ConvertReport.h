// The report of ravlo-batch convert: one line per file on standard output, then the counts.
#pragma once
#include <string>
#include <vector>

#include "cli/CliHost.h"

namespace ravlo::cli {

// Prints the report and returns the exit status: 0 when every file was written, 1 otherwise. ended_because
// says why the batch ended early when no file's line says it ("" when none).
int PrintReport(const std::vector<std::string>& files, const std::vector<FileReport>& reports, Overwrite overwrite,
                const std::string& ended_because);

}  // namespace ravlo::cli
