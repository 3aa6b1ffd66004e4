// Every WMF and EMF of the shared corpora plays, and its picture resembles the one an independent
// renderer draws: LibreOffice for both formats, libwmf's wmf2gd for WMF as well (see Similarity.h for
// the measure). The references are rendered once per file into the build folder and reused; our own
// pictures are written beside them to look at side by side.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <map>

#include "metafile/Metafile.h"
#include "metafile/Similarity.h"
#include "platform/Error.h"
#include "platform/qt/QImageBridge.h"
#include "testkit/TestKit.h"

namespace ravlo {
namespace {

namespace fs = std::filesystem;

// Below this the pictures differ in substance (a missing part, wrong colours, a wrong mapping).
constexpr double kMinSimilarity = 0.75;

// Files whose independent renderings are known to differ from what the records say, with the similarity
// they must still reach (0: no usable reference, the picture must only play and show something).
struct KnownDifference {
  double min_similarity;
  const char* why;
};
const std::map<std::string, KnownDifference> kKnownDifferences = {
    {"basn6a08.emf", {0.5, "a mask ORed and a picture ANDed onto white give the picture's own colours; "
                           "LibreOffice blends the pair as transparency"}},
    {"p0000001.wmf", {0.3, "formula glyphs 100 pixels tall: each renderer substitutes its own typeface"}},
    {"61338.wmf", {0, "LibreOffice draws an empty page and wmf2gd gives no picture"}},
    {"text.wmf", {0.45, "no window extent: ours is the bounds of all it draws; LibreOffice and wmf2gd cut the "
                        "picture at frames of their own and leave out the turned lines"}},
};

// Files that are not pictures: a text file named .wmf.
const std::map<std::string, const char*> kUnplayable = {
    {"Readme.wmf", "not a metafile"},
};

std::vector<fs::path> CorpusMetafiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(test::Corpora())) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && (ext == ".wmf" || ext == ".emf")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

fs::path WorkDir() {
  const fs::path dir = fs::current_path() / "metafile_renders";
  fs::create_directories(dir / "lo");
  fs::create_directories(dir / "gd");
  fs::create_directories(dir / "ours");
  return dir;
}

// LibreOffice's pictures of every corpus file, made in one run for the files that have none yet.
void RenderWithLibreOffice(const std::vector<fs::path>& files) {
  const fs::path dir = WorkDir();
  std::string missing;
  for (const fs::path& f : files)
    if (!fs::exists(dir / "lo" / (f.stem().string() + ".png"))) missing.append(" ").append(test::Quote(f.string()));
  if (missing.empty()) return;
  test::Run("HOME=" + test::Quote((dir / "home").string()) + " timeout 600 /usr/bin/soffice --headless " +
                "--convert-to png --outdir " + test::Quote((dir / "lo").string()) + missing,
            true);
}

QImage Load(const fs::path& p) { return fs::exists(p) ? QImage(QString::fromStdString(p.string())) : QImage(); }

TEST(MetafileCorpus, EveryFilePlaysAndLooksLikeTheIndependentRendering) {
  const std::vector<fs::path> files = CorpusMetafiles();
  ASSERT_FALSE(files.empty());
  const bool have_lo = test::HaveTool("/usr/bin/soffice");
  const bool have_gd = test::HaveTool("/usr/bin/wmf2gd");
  if (have_lo) RenderWithLibreOffice(files);
  const fs::path dir = WorkDir();
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::vector<uint8_t> bytes = test::ReadFile(f);
    const std::string name = f.filename().string();
    if (kUnplayable.count(name)) {
      EXPECT_THROW(PlayMetafile(bytes.data(), bytes.size()), ImageError) << kUnplayable.at(name);
      continue;
    }
    TBitmap played;
    EXPECT_NO_THROW(played = PlayMetafile(bytes.data(), bytes.size()));
    if (played.Empty()) continue;
    const QImage ours = ToQImage(played);
    ours.save(QString::fromStdString((dir / "ours" / (f.stem().string() + ".png")).string()));

    const QImage lo = Load(dir / "lo" / (f.stem().string() + ".png"));
    QImage gd;
    if (have_gd && f.extension() == ".wmf") {
      const fs::path out = dir / "gd" / (f.stem().string() + ".png");
      if (!fs::exists(out))
        test::Run("timeout 60 /usr/bin/wmf2gd -t png -o " + test::Quote(out.string()) + " " + test::Quote(f.string()) + " 2>/dev/null");
      gd = Load(out);
    }
    const double s_lo = lo.isNull() ? -1 : test::InkSimilarity(ours, lo);
    const double s_gd = gd.isNull() ? -1 : test::InkSimilarity(ours, gd);
    std::printf("%-28s %4dx%-4d  LibreOffice %.3f  wmf2gd %.3f\n", f.filename().string().c_str(), ours.width(),
                ours.height(), s_lo, s_gd);
    // The better of the independent renderings counts: each of them misdraws some files.
    const double best = std::max(s_lo, s_gd);
    const auto known = kKnownDifferences.find(name);
    if (known != kKnownDifferences.end() && known->second.min_similarity == 0) {
      EXPECT_FALSE(test::InkBounds(ours).isEmpty()) << "nothing drawn";
      continue;
    }
    if (best < 0) continue;
    if (known != kKnownDifferences.end()) {
      EXPECT_GE(best, known->second.min_similarity) << known->second.why;
    } else {
      EXPECT_GE(best, kMinSimilarity);
    }
  }
  if (!have_lo && !have_gd) GTEST_SKIP() << "no independent metafile renderer installed";
}

}  // namespace
}  // namespace ravlo
