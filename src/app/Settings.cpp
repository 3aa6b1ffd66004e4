// The settings file of the main window: read once when the window is first shown, written once when it
// closes. In between, the controls themselves are the settings. A named settings file ("Файл" menu) holds the
// same record, read and written the same way.
#include <QLineEdit>
#include <string>
#include <variant>
#include <vector>

#include "app/FieldNames.h"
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

void TFormGl::LoadSettings() { LoadSettingsFrom(SettingsPath(), false); }

void TFormGl::LoadSettingsFrom(const std::string& path, bool preset) {
  const LoadedSettings loaded = LoadSettingsFile(path);
  // A preset replaces what the dialogs hold now, but not the destination the user chose in this session: the
  // batch writes where the destination edit says.
  const auto put = [&](const Options& options) {
    const QString chosen = RzEditOut->text();
    SetOptions(options);
    if (preset && !chosen.isEmpty()) RzSelectFolderDialogPol.SelectedPathName = chosen;
  };
  switch (loaded.state) {
    case SettingsFileState::Missing:
      if (!preset) return;  // a first run: every control keeps its designed default
      [[fallthrough]];
    case SettingsFileState::TooShort:
    case SettingsFileState::Unreadable:
      // The defaults stay (a preset puts them back); the next save writes a whole record over the damaged file.
      if (preset) put(Options{});
      Prompts().Message(this, (loaded.state == SettingsFileState::TooShort
                                   ? QStringLiteral("Файл настроек %1 короче одной записи.")
                                   : QStringLiteral("Не удалось прочитать файл настроек %1."))
                                      .arg(FromUtf8(path)) +
                                  QStringLiteral(" Используются настройки по умолчанию."));
      return;
    case SettingsFileState::Loaded: {
      // A text the record holds in bytes that name no character (a damaged file) could not be saved back:
      // such a field gets its designed value, and the user learns which one.
      Options options = loaded.options;
      std::vector<std::string> damaged;
      EncodeSettings(options, &damaged);
      const Options designed;
      for (const std::string& name : damaged)
        if (const ControlBinding* c = FindControl(name))
          std::visit([&](auto field) { options.*field = designed.*field; }, c->field);
      put(options);
      if (!damaged.empty())
        Prompts().Message(this, (damaged.size() == 1
                                     ? QStringLiteral("Файл настроек %1 повреждён: поле %2 содержит знаки, которых нет в "
                                                      "кодировке Windows-1251. Восстановлено значение по умолчанию.")
                                     : QStringLiteral("Файл настроек %1 повреждён: поля %2 содержат знаки, которых нет в "
                                                      "кодировке Windows-1251. Восстановлены значения по умолчанию."))
                                    .arg(FromUtf8(path), FieldNames(damaged)));
      return;
    }
  }
}

void TFormGl::SaveSettings() { SaveSettingsTo(SettingsPath()); }

void TFormGl::SaveSettingsTo(const std::string& path) {
  try {
    const std::vector<std::string> unstorable = SaveSettingsFile(path, CollectOptions());
    if (!unstorable.empty()) {
      const bool one = unstorable.size() == 1;
      Prompts().Message(this, (one ? QStringLiteral("Поле %1 содержит символы, которые нельзя сохранить в файле "
                                                    "настроек (кодировка Windows-1251); оно сохранено пустым.")
                                   : QStringLiteral("Поля %1 содержат символы, которые нельзя сохранить в файле "
                                                    "настроек (кодировка Windows-1251); они сохранены пустыми."))
                                  .arg(FieldNames(unstorable)));
    }
  } catch (const FileWriteError&) {
    // The previous file stays as it was; the program still closes.
    Prompts().Message(this, QStringLiteral("Не удалось сохранить настройки в файл %1.").arg(FromUtf8(path)));
  }
}

}  // namespace ravlo
