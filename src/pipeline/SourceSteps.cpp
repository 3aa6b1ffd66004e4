#include "pipeline/Batch.h"

namespace ravlo {

void TBatch::LoadSourceImage() {
  // The file may have been prepared ahead (on a worker, or with its resize); otherwise it is loaded now.
  // What was prepared serves once.
  std::unique_ptr<PreparedFile> prepared = std::move(Prepared);
  if (!prepared || prepared->path != SourceFileName)
    prepared = std::make_unique<PreparedFile>(PrepareFile(SourceFileName, nullptr));
  WorkBitmap = std::move(prepared->bitmap);
  SourceEndedEarly = prepared->ended_early;
  SourceWidth = prepared->source_width;
  SourceHeight = prepared->source_height;
  SourceMetadata = std::move(prepared->metadata);
  if (!WorkBitmap) WorkBitmap = std::make_unique<TBitmap>();
  // A picture loaded without its resize is turned upright here ("Поворачивать по EXIF"), before the resize
  // step; one that was resized with its load was turned there, as the options of that resize asked.
  if (!prepared->load_failed && !prepared->resized && Host().GetOptions().RzCheckBoxExif) {
    try {
      if (TurnUpright(*WorkBitmap, SourceMetadata)) {
        SourceWidth = WorkBitmap->Width();
        SourceHeight = WorkBitmap->Height();
      }
    } catch (const std::exception& e) {
      prepared->load_failed = true;
      prepared->reason = e.what();
    }
  }
  if (prepared->load_failed) {
    LoadFailed = true;
    FailReason = prepared->reason;
    // The window tells the user this fixed text; the reason is kept for front ends that can print it.
    host_.ShowMessage("Невозможно загрузить файл " + SourceFileName + "!");
    return;
  }
  // A resize that ran with the load leaves its outcome for the resize step.
  if (prepared->resized) Prepared = std::move(prepared);
}

void TBatch::ResizeImage() {
  const std::unique_ptr<PreparedFile> prepared = std::move(Prepared);
  if (prepared && prepared->resized && prepared->path == SourceFileName) {
    // The resize ran with the load; its result is already the working bitmap.
    if (prepared->resize_failed) {
      ResizeFailed = true;
      FailReason = prepared->reason;
    }
    return;
  }
  if (!WorkBitmap) WorkBitmap = std::make_unique<TBitmap>();
  // Any failure, a bad size text included, only marks the file; the batch driver asks what follows.
  if (const std::optional<std::string> failure = ResizeStep(*WorkBitmap, Host().GetOptions())) {
    ResizeFailed = true;
    FailReason = *failure;
  }
}

}  // namespace ravlo
