#include "pipeline/Batch.h"

namespace ravlo {

void TBatch::SaveResult() {}

}  // namespace ravlo
