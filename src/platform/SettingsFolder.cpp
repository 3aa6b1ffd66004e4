/*
 * Builds the path from environment variables afresh on each call; it does not create the folder.
 */
#include "platform/SettingsFolder.h"

#include <cstdlib>

namespace ravlo {

std::filesystem::path SettingsFolder() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // With HOME unset the result is the relative path .config/RVL.
    base = std::filesystem::path(home ? home : "") / ".config";
  }
  return base / "RVL";
}

}  // namespace ravlo
