// The settings folder from the environment: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/SettingsFolder.h"

namespace ravlo {
namespace {

// Sets or unsets one variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& v) {
    if (v) ::setenv(name_, v->c_str(), 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsFolder, FollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string folder;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/RVL"},
      {"/cfg/", "/home/u", "/cfg/RVL"},
      {std::nullopt, "/home/u", "/home/u/.config/RVL"},
      {"", "/home/u", "/home/u/.config/RVL"},
      {"relative/cfg", "/home/u", "/home/u/.config/RVL"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(SettingsFolder().lexically_normal(), std::filesystem::path(c.folder)) << c.xdg.value_or("(unset)");
  }
}

}  // namespace
}  // namespace ravlo
