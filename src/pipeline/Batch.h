// TBatch: the state of one batch and its operations: the loop over the chosen files and the per-file
// steps (load, resize, logo, save). The steps read the host's options at the moment they run, change
// WorkBitmap in place and report failure through the flags; ProcessFiles decides what follows.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "encoders/Writers.h"
#include "pipeline/BatchError.h"
#include "logo/Logo.h"
#include "pipeline/BatchHost.h"
#include "pipeline/OutputFormats.h"
#include "pipeline/Prefetch.h"
#include "pipeline/PrepareFile.h"
#include "platform/Bitmap.h"

namespace ravlo {

class TBatch {
 public:
  explicit TBatch(BatchHost& host) : host_(host) {}
  ~TBatch();
  TBatch(const TBatch&) = delete;
  TBatch& operator=(const TBatch&) = delete;

  // Converts every chosen file in turn. A failure that no step handles runs the current file's closing
  // actions and then leaves as a BatchError (or the original exception), unless the host wants the batch
  // to go on (BatchHost::GoOnAfterFailure).
  void ProcessFiles();

  // The per-file steps.
  void LoadSourceImage();
  void ResizeImage();
  void ApplyImageLogo();
  void ApplyTextLogo();
  void SaveResult();

  // The preview's logo steps: the logo stamped on a copy of PreviewSource, the result into WorkBitmap
  // (after a logo failure WorkBitmap keeps what it held).
  void PreviewImageLogo();
  void PreviewTextLogo();

  // Files loaded ahead on worker threads while the driver finishes the current one: 0 workers (the
  // default) loads each file when the driver reaches it. With `resize_ahead` the workers run the resize step
  // too, with the options as the batch starts (for front ends whose options do not change during a batch).
  // Messages, questions, names and writing stay with the driver, in file order.
  void SetPrefetch(int workers, bool resize_ahead) {
    prefetch_workers_ = workers;
    resize_ahead_ = resize_ahead;
  }

  // The place of each chosen file in a longer list that it was taken from (a shard of it): the running number
  // of the numbering name rules then advances over the files left out, so that every file is numbered as in
  // a run of the whole list. Empty (the default): the chosen files are the whole list.
  void SetListPositions(std::vector<size_t> positions) { list_positions_ = std::move(positions); }

  // Set by the Stop button (through the host) while ProcessMessages runs.
  void RequestStop() { StopRequested = true; }

  // State of the batch, as the steps share it.
  std::string SourceExt;       // extension of the current file, with its dot, as written
  std::string SourceFileName;  // full path of the current file
  int SeqNumber = 1;
  // The GIF options in force: the GIF lists' choices as the last GIF took them (a list without a selection
  // keeps its value). Not reset by ProcessFiles: they hold from batch to batch of one window.
  GifSettings GifInForce;
  bool LoadFailed = false;
  bool ResizeFailed = false;
  bool LogoFailed = false;
  bool StopRequested = false;
  // The current file's source ended before its last row: it was loaded from the rows that were decoded
  // (the rest is the reader's fill). Cleared for every file; hosts read it when the file is done.
  bool SourceEndedEarly = false;
  // The size of the current file's image as loaded, before the resize (0 x 0 when nothing was loaded).
  int SourceWidth = 0;
  int SourceHeight = 0;
  // The metadata of the current file's source (EXIF, XMP, ICC) as its reader found it; empty when none.
  ImageMetadata SourceMetadata;
  std::unique_ptr<TBitmap> WorkBitmap;
  std::unique_ptr<TBitmap> PreviewSource;
  // What the loading step (and the resize step, when it ran with it) made of the current file.
  std::unique_ptr<PreparedFile> Prepared;

  // Why the current file's load, resize or logo step failed, in a reader's or kernel's own words ("PSD file
  // is truncated"), or the words of a writer's refusal; the window shows its fixed messages, ravlo-batch
  // prints this. Cleared for every file.
  std::string FailReason;
  // Why the logo step stamped nothing although the logo file was read: the reader's words for a recognised
  // logo file it could not read ("" otherwise). Set by every logo step.
  std::string LogoNote;

  // The file written by SaveResult for the current file ("" when none), and the existing output that the
  // existing-file rule kept instead ("" when none).
  std::string LastWrittenFile;
  std::string KeptFile;
  // The name the name rule gave the file written ("" when none): LastWrittenFile differs from it when a
  // clash was renamed.
  std::string PlannedFile;

  BatchHost& Host() { return host_; }

 private:
  // The logo for an image of width x height; false after a logo failure (reported here).
  bool PrepareLogo(PreparedLogo& logo, int width, int height, bool text);
  // The logo step on image: prepared, placed and stamped; false after a logo failure (reported here).
  bool StampLogo(TBitmap& image, bool text, bool preview);
  // The preview's logo step (text or picture logo).
  void PreviewLogo(bool text);
  // One file step (steps 2 to 10 of the loop and the closing actions); false when the batch ends after it.
  bool ProcessFile(size_t index, const std::string& file, int k, int n);
  // What became of the current file, from the steps' flags and results.
  std::pair<FileOutcome, std::string> Outcome() const;

  BatchHost& host_;
  int prefetch_workers_ = 0;
  bool resize_ahead_ = false;
  std::unique_ptr<Prefetch> prefetch_;
  std::vector<size_t> list_positions_;
  // The last logo that does not depend on the image, and what it was prepared from (LogoSteps.cpp).
  std::string logo_cache_key_;
  PreparedLogo logo_cache_;
};

// The logo the batch prepares for an image of width x height from the logo dialog's values: the text logo or
// the picture logo of the logo file. Throws LogoLoadError (the logo file cannot be loaded), ConversionError
// (the percent field is no whole number) or WholeBatchError (a logo that cannot be scaled).
PreparedLogo PrepareBatchLogo(const Options& o, int width, int height, bool text);

// The batch's test of the logo file: a file (not a folder) of that name exists. Never throws: a name the
// system refuses (too long, in a folder that cannot be read) does not exist.
bool LogoFileExists(const std::string& path);

}  // namespace ravlo
