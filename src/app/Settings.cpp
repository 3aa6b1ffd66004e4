// The settings file of the main window: read once when the window is first shown, written once when it
// closes. In between, the controls themselves are the settings.
#include <string>
#include <vector>

#include "app/FormGl.h"
#include "app/Prompts.h"
#include "platform/SettingsFolder.h"
#include "app/UiKit.h"
#include "pipeline/SettingsRecord.h"
#include "platform/SafeFile.h"

namespace ravlo {

namespace {

std::string SettingsPath() { return (SettingsFolder() / "Settings.dat").string(); }

}  // namespace

void TFormGl::LoadSettings() {
  const std::string path = SettingsPath();
  const LoadedSettings loaded = LoadSettingsFile(path);
  switch (loaded.state) {
    case SettingsFileState::Missing:
      return;  // a first run: every control keeps its designed default
    case SettingsFileState::TooShort:
    case SettingsFileState::Unreadable:
      // The defaults stay; the next save writes a whole record over the damaged file.
      Prompts().Message(this, (loaded.state == SettingsFileState::TooShort
                                   ? QStringLiteral("Файл настроек %1 короче одной записи.")
                                   : QStringLiteral("Не удалось прочитать файл настроек %1."))
                                      .arg(FromUtf8(path)) +
                                  QStringLiteral(" Используются настройки по умолчанию."));
      return;
    case SettingsFileState::Loaded:
      SetOptions(loaded.options);
      return;
  }
}

void TFormGl::SaveSettings() {
  const std::string path = SettingsPath();
  try {
    const std::vector<std::string> unstorable = SaveSettingsFile(path, CollectOptions());
    if (!unstorable.empty()) {
      QString names;
      for (const std::string& n : unstorable) names += (names.isEmpty() ? "" : ", ") + FromUtf8(n);
      Prompts().Message(this, QStringLiteral("Тексты полей %1 содержат символы, которые нельзя сохранить в файле "
                                             "настроек; эти поля сохранены пустыми.")
                                  .arg(names));
    }
  } catch (const FileWriteError&) {
    // The previous file stays as it was; the program still closes.
    Prompts().Message(this, QStringLiteral("Не удалось сохранить настройки в файл %1.").arg(FromUtf8(path)));
  }
}

}  // namespace ravlo
