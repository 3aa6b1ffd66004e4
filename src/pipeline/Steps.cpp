// Steps that later work fills in; until then they leave the working image as it is.
#include "pipeline/Batch.h"

namespace ravlo {

void TBatch::ApplyImageLogo() {}
void TBatch::ApplyTextLogo() {}

}  // namespace ravlo
