// The lists that ravlo-batch names (filters, GIF dithers and palettes, logo positions, colours): every name
// of a list sets its control to that item, as --set with the item's index does, and --help, the man page
// and the bash completion name the same items as the list.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "logo/Logo.h"
#include "pipeline/ControlLists.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;
using test::Quote;

struct ListFlag {
  const char* flag;
  const char* control;             // the list box; nullptr: a radio group, whose items name their buttons
  std::vector<std::string> names;  // every item's flag name or nothing, in item order
  std::vector<std::string> aliases;
  bool completed;                  // the bash completion offers the names
  const char* extra;               // the other flags each conversion takes
  bool differs = true;             // the items give different files from the test's picture
};

template <class List>
ListFlag Row(const char* flag, const char* control, const List& items, bool completed, const char* extra,
             bool differs = true) {
  ListFlag row{flag, control, {}, {}, completed, extra, differs};
  for (const auto& item : items) {
    row.names.push_back(item.flag ? item.flag : "");
    row.aliases.push_back(item.alias ? item.alias : "");
  }
  return row;
}

std::vector<ListFlag> ListFlags() {
  return {Row("--filter", "RzComboBoxFilter", kFilterItems, true, "--format bmp --size 31"),
          Row("--dither", "RzComboBoxGIFDither", kGifDitherItems, true, "--format gif --size keep"),
          Row("--palette", "RzComboBoxGIFReduction", kGifPaletteItems, true, "--format gif --size keep"),
          // The picture has no metadata, which gives the same file for every item (ShippedProgram.MetadataWithoutGps
          // converts a photograph that has).
          Row("--metadata", "RzComboBoxMetadata", kMetadataItems, true, "--format png --size keep", false),
          Row("--logo-position", nullptr, kLogoPositionItems, false, "--format bmp --size keep --logo-text Ab"),
          Row("--logo-colour", "RzColorComboBoxColor", kLogoListColourItems, false,
              "--format bmp --size keep --logo-text Ab")};
}

// The setting by name of the item at `index`.
std::string ByName(const ListFlag& list, size_t index) {
  if (list.control) return "--set " + std::string(list.control) + "=" + std::to_string(index);
  return "--set " + std::string(kLogoPositionItems[index].value) + "=1";
}

std::string Text(const fs::path& p) {
  const std::vector<uint8_t> bytes = test::ReadFile(p);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ListFlags, EveryNameSetsItsItem) {
  test::TempDir dir;
  const fs::path src = dir / "pic.bmp";
  test::WriteFile(src, EncodeBmp(test::RandomBitmap(96, 64, 5)));
  auto convert = [&](const std::string& args) {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    const test::CommandResult r = test::Run(Quote(test::BatchExe()) + " convert --name keep --out " +
                                            Quote(out.string()) + " " + args + " " + Quote(src.string()), true);
    EXPECT_EQ(r.exit_code, 0) << args << "\n" << r.out;
    for (const auto& entry : fs::directory_iterator(out)) return test::ReadFile(entry.path());
    return std::vector<uint8_t>();
  };
  for (const ListFlag& list : ListFlags()) {
    std::set<std::vector<uint8_t>> outputs;
    for (size_t i = 0; i < list.names.size(); ++i) {
      if (list.names[i].empty()) continue;
      const std::vector<uint8_t> by_flag = convert(std::string(list.extra) + " " + list.flag + " " + list.names[i]);
      EXPECT_FALSE(by_flag.empty()) << list.flag << " " << list.names[i];
      EXPECT_EQ(by_flag, convert(std::string(list.extra) + " " + ByName(list, i))) << list.flag << " " << list.names[i];
      if (!list.aliases[i].empty()) {
        EXPECT_EQ(by_flag, convert(std::string(list.extra) + " " + list.flag + " " + list.aliases[i])) << list.aliases[i];
      }
      outputs.insert(by_flag);
    }
    EXPECT_EQ(outputs.size() > 1, list.differs) << list.flag << ": the items make no difference to this picture";
  }
  // A name outside the list is bad usage that names the list.
  const test::CommandResult bad =
      test::Run(Quote(test::BatchExe()) + " convert --out " + Quote(dir.path().string()) + " --dither floyd " +
                Quote(src.string()), true);
  EXPECT_EQ(bad.exit_code, 2) << bad.out;
  EXPECT_NE(bad.out.find("--dither takes floyd-steinberg, stucki, sierra, jarvis-judice-ninke, stevenson-arche, "
                         "burkes or nearest, not 'floyd'"), std::string::npos) << bad.out;
}

TEST(ListFlags, HelpManPageAndCompletionNameTheListsItems) {
  const test::CommandResult help = test::Run(Quote(test::BatchExe()) + " convert --help");
  ASSERT_EQ(help.exit_code, 0);
  const std::string man = Text(test::SourceDir() / "data/man/ravlo-batch.1");
  const std::string completion = Text(test::SourceDir() / "data/completion/ravlo-batch");
  for (const ListFlag& list : ListFlags()) {
    // The flag's row of the help: up to the next flag's.
    const size_t row = help.out.find("\n  " + std::string(list.flag) + " ");
    ASSERT_NE(row, std::string::npos) << list.flag;
    const std::string text = help.out.substr(row, help.out.find("\n  --", row + 1) - row);
    // The flag's paragraph of the man page, its hyphens escaped.
    std::string man_flag;
    for (char c : std::string(list.flag)) man_flag += c == '-' ? std::string("\\-") : std::string(1, c);
    const size_t para = man.find(".BI " + man_flag + " ");
    ASSERT_NE(para, std::string::npos) << list.flag;
    const std::string man_text = man.substr(para, man.find(".TP", para) - para);
    // The words the completion offers after the flag.
    std::set<std::string> offered;
    const size_t cased = completion.find("    " + std::string(list.flag) + ")");
    ASSERT_EQ(cased != std::string::npos, list.completed) << list.flag;
    if (list.completed) {
      const size_t from = completion.find("-W '", cased) + 4;
      std::istringstream words(completion.substr(from, completion.find('\'', from) - from));
      for (std::string w; words >> w;) offered.insert(w);
    }
    for (size_t i = 0; i < list.names.size(); ++i) {
      const std::string& name = list.names[i];
      if (name.empty()) continue;
      const std::string& alias = list.aliases[i];
      EXPECT_NE(text.find(name), std::string::npos) << list.flag << " " << name << " in --help";
      std::string escaped;
      for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_TRUE(man_text.find(escaped) != std::string::npos || (!alias.empty() && man_text.find(alias) != std::string::npos))
          << list.flag << " " << name << " in the man page";
      if (list.completed) {
        EXPECT_TRUE(offered.count(name) || offered.count(alias)) << list.flag << " " << name << " in the completion";
      }
    }
  }
}

}  // namespace
}  // namespace ravlo
