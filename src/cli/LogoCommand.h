// ravlo-batch's `logo` command, which shows a user the logo alone.
#pragma once
#include <string>
#include <vector>

namespace ravlo::cli {

// ravlo-batch logo [OPTIONS] --for WIDTHxHEIGHT [--dump OUT.pam]
int Logo(const std::vector<std::string>& args);

}  // namespace ravlo::cli
