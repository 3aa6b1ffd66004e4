// Where the settings live: $XDG_CONFIG_HOME (or ~/.config) + "/RVL".
#pragma once
#include <filesystem>

namespace ravlo {

std::filesystem::path SettingsFolder();

}  // namespace ravlo
