#include "pipeline/Batch.h"

namespace ravlo {

void TBatch::LoadSourceImage() {
  // The file may have been prepared ahead (on a worker, or with its resize); otherwise it is loaded now.
  if (!Prepared || Prepared->path != SourceFileName)
    Prepared = std::make_unique<PreparedFile>(PrepareFile(SourceFileName, nullptr));
  WorkBitmap = std::move(Prepared->bitmap);
  if (!WorkBitmap) WorkBitmap = std::make_unique<TBitmap>();
  if (Prepared->load_failed) {
    LoadFailed = true;
    FailReason = Prepared->reason;
    // The window tells the user this fixed text; the reason is kept for front ends that can print it.
    host_.ShowMessage("Невозможно загрузить файл " + SourceFileName + "!");
  }
}

void TBatch::ResizeImage() {
  if (Prepared && Prepared->resized && Prepared->path == SourceFileName) {
    // The resize ran with the load; its result is already the working bitmap.
    if (Prepared->resize_failed) {
      ResizeFailed = true;
      FailReason = Prepared->reason;
    }
    return;
  }
  try {
    if (!WorkBitmap) throw BatchError("no image to resize");
    ResizeBitmap(*WorkBitmap, Host().GetOptions());
  } catch (const std::exception& e) {
    // Any failure, a bad size text included, only marks the file; the batch driver asks what follows.
    ResizeFailed = true;
    FailReason = e.what();
  } catch (...) {
    ResizeFailed = true;
    FailReason = "the resize failed";
  }
}

}  // namespace ravlo
