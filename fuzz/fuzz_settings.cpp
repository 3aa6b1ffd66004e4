// The settings record parser over any bytes: it never fails, and what it gives is stable, i.e. storing the
// options it gives and reading them again gives the same options.
#include <cstdlib>
#include <cstring>

#include "FuzzCommon.h"
#include "pipeline/SettingsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ravlo::SettingsRecord record{};
  std::memcpy(record.data(), data, std::min(size, record.size()));
  const ravlo::Options options = ravlo::DecodeSettings(record);
  std::vector<std::string> unstorable;
  const ravlo::SettingsRecord again = ravlo::EncodeSettings(options, &unstorable);
  if (unstorable.empty() && !(ravlo::DecodeSettings(again) == options)) std::abort();
  return 0;
}
