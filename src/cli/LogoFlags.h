// The logo's friendly flags of ravlo-batch, each a setting of the logo dialog's controls, and the `logo`
// command that shows a user the logo alone.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "pipeline/Options.h"

namespace ravlo::cli {

// The help text of the logo flags (shared by convert and logo).
extern const char* const kLogoFlagsHelp;

// True for the logo's flags (each takes a value).
bool IsLogoFlag(const std::string& flag);

// Sets the logo dialog's controls that one flag stands for; returns the error text.
std::optional<std::string> ApplyLogoFlag(Options& o, const std::string& flag, const std::string& value);

// ravlo-batch logo [OPTIONS] --for WIDTHxHEIGHT [--dump OUT.pam]
int Logo(const std::vector<std::string>& args);

}  // namespace ravlo::cli
