// EMF files (seeded from corpus/emf) through the metafile player.
#include "MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return ravlo::fuzz::PlayMetafileInput(data, size);
}
