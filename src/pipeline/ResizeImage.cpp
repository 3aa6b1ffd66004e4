#include "pipeline/Batch.h"

namespace ravlo {

void TBatch::ResizeImage() {}

}  // namespace ravlo
