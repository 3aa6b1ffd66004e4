// Where the settings live: $XDG_CONFIG_HOME + "/RVL", or ~/.config/RVL when that variable is unset, empty
// or not an absolute path (a relative one is ignored, as the base directory rules ask).
#pragma once
#include <filesystem>

namespace ravlo {

std::filesystem::path SettingsFolder();

}  // namespace ravlo
