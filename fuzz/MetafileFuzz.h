// The metafile targets' one body: any byte sequence either plays as a picture or fails with ImageError.
// Text drawing needs a Qt application: one offscreen instance serves every input.
#pragma once
#include <QGuiApplication>

#include "FuzzCommon.h"
#include "metafile/Metafile.h"

namespace ravlo::fuzz {

inline int PlayMetafileInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return true;
  }();
  (void)ready;
  LowerLimits();
  CurrentLimits().max_pixels = 1024 * 1024;  // a smaller canvas: every record is still played
  try {
    (void)PlayMetafile(data, size);
  } catch (const ImageError&) {
  }
  return 0;
}

}  // namespace ravlo::fuzz
