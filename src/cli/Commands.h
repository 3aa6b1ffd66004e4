// The commands of ravlo-batch. Each takes the arguments after its name and returns the exit status:
// 0 success, 1 a file failed, 2 bad usage.
#pragma once
#include <string>
#include <vector>

namespace ravlo::cli {

int Probe(const std::vector<std::string>& args);
int Inspect(const std::vector<std::string>& args);
int Convert(const std::vector<std::string>& args);

}  // namespace ravlo::cli
