// Any byte sequence either plays as a WMF picture or fails with ImageError. Text drawing needs a Qt
// application: one offscreen instance serves every input.
#include <QGuiApplication>

#include "FuzzCommon.h"
#include "platform/qt/Metafile.h"

namespace {

bool EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_wmf";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = EnsureApplication();
  (void)ready;
  ravlo::fuzz::LowerLimits();
  ravlo::CurrentLimits().max_pixels = 1024 * 1024;  // a smaller canvas: every record is still played
  try {
    (void)ravlo::PlayMetafile(data, size);
  } catch (const ravlo::ImageError&) {
  }
  return 0;
}
