/*
 * Drives a batch through the host's chosen files: ProcessFiles runs the loop and keeps the
 * sequence number, while ProcessFile takes one file through loading, resizing, logos and saving.
 * The steps pass their results on through fields of TBatch: the failure flags decide which later
 * steps run, and WorkBitmap holds the picture between them. Outcome reads those fields once the
 * steps are over, and the host gets its answer before the user is asked whether to go on.
 */
#include <filesystem>

#include "pipeline/Batch.h"
#include "pipeline/OutputName.h"

namespace ravlo {

// The extension keeps its dot and comes only from the last path component: "a/x.tar.gz" gives
// ".gz", while "a.b/c" gives "" because its dot lies before the name.
std::string ExtensionOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start) return "";
  return path.substr(dot);
}

namespace {
// The closing actions of every file step, run however the step ends.
struct FileStepGuard {
  TBatch& batch;
  ~FileStepGuard() {
    batch.WorkBitmap.reset();
    batch.Prepared.reset();
    batch.Host().SetProgress(0);
  }
};

// The workers that load files ahead live as long as one run of the loop.
struct PrefetchScope {
  std::unique_ptr<Prefetch>& prefetch;
  ~PrefetchScope() { prefetch.reset(); }
};
}  // namespace

TBatch::~TBatch() = default;

void TBatch::ProcessFiles() {
  LoadFailed = ResizeFailed = LogoFailed = StopRequested = false;
  int k = 1;
  {
    const Options& o = host_.GetOptions();
    SeqNumber = 1;
    if (o.RzWithCifry) SeqNumber = StrToInt(o.RzEditStartCifry);
    // This test comes second, so its start number wins when both options are on. A text that
    // StrToInt rejects throws here, before any file is started.
    if (o.RzWithCifryCherez) SeqNumber = StrToInt(o.RzEditStartCyfryCherez);
  }
  // Declared before the workers are created, so they are released on every way out: the end of the
  // list, an early return or a rethrow.
  PrefetchScope scope{prefetch_};
  if (prefetch_workers_ > 0) {
    const Options& o = host_.GetOptions();
    prefetch_ = std::make_unique<Prefetch>(host_.ChosenFiles(), prefetch_workers_,
                                            resize_ahead_ && !o.RzNoChSize ? std::optional<Options>(o) : std::nullopt);
  }
  size_t position = 0;  // the place in the whole list that SeqNumber belongs to
  for (size_t i = 0; i < host_.ChosenFiles().size(); ++i) {
    if (StopRequested) return;
    // The list is fetched afresh each round and copied, so files[i] stays valid while the steps
    // let the host process messages.
    const std::vector<std::string> files = host_.ChosenFiles();
    if (i >= files.size()) return;
    // Places missing from the chosen files still use up their numbers. With list_positions_ {0,
    // 3}, the second file finds position at 1 and advances two steps, so it gets the fourth number
    // of the series.
    if (i < list_positions_.size())
      for (; position < list_positions_[i]; ++position) SeqNumber = NextSeqNumber(host_.GetOptions(), SeqNumber);
    try {
      if (!ProcessFile(i, files[i], k, static_cast<int>(files.size()))) return;
    } catch (const std::exception& e) {
      // An exception from the save step skips the FileDone call in ProcessFile, so the file is
      // reported here instead.
      host_.FileDone(i, FileOutcome::Failed, e.what());
      // A failure that every later file would meet as well ends the batch in every front end.
      if (dynamic_cast<const WholeBatchError*>(&e) || !host_.GoOnAfterFailure()) throw;
    }
    ++k;
    // The number moves on after failed and kept files too, which ties it to the place in the list
    // and not to the count of files written.
    SeqNumber = NextSeqNumber(host_.GetOptions(), SeqNumber);
    ++position;
  }
}

bool TBatch::ProcessFile(size_t index, const std::string& file, int k, int n) {
  FileStepGuard guard{*this};
  LastWrittenFile.clear();
  KeptFile.clear();
  PlannedFile.clear();
  FailReason.clear();
  LogoNote.clear();
  SourceEndedEarly = false;
  SourceWidth = SourceHeight = 0;
  SourceMetadata = ImageMetadata{};
  host_.FileStarted(index);
  // Widened before the multiplication so that a long list cannot overflow int. The first of three
  // files shows 33, the last 100.
  host_.SetProgress(static_cast<int>((static_cast<long long>(k) * 100) / n));
  SourceExt = ExtensionOf(file);
  SourceFileName = file;

  host_.ProcessMessages();
  if (prefetch_) Prepared = prefetch_->Take(index, file);
  if (!Prepared) {
    // Loaded now, with the resize where it can run with the load.
    const Options& o = host_.GetOptions();
    Prepared = std::make_unique<PreparedFile>(PrepareFile(file, o.RzNoChSize ? nullptr : &o));
  }
  LoadSourceImage();
  host_.ProcessMessages();
  if (!LoadFailed) {
    if (!host_.GetOptions().RzNoChSize) ResizeImage();
    host_.ProcessMessages();
    {
      const Options& o = host_.GetOptions();
      if (o.RzCheckBoxLogotip && LogoFileExists(o.LogoFile) && o.LogoPage == 0 && !ResizeFailed) ApplyImageLogo();
    }
    host_.ProcessMessages();
    {
      const Options& o = host_.GetOptions();
      if (o.RzCheckBoxLogotip && o.LogoPage == 1 && !ResizeFailed && !o.RzEditTextLogotipa.empty()) ApplyTextLogo();
    }
    host_.ProcessMessages();
    if (!LogoFailed && !ResizeFailed) SaveResult();
  }
  host_.ProcessMessages();
  // Taken before the questions below clear the flags; afterwards a failed load would no longer be
  // told as one.
  const auto [outcome, detail] = Outcome();
  host_.FileDone(index, outcome, detail);

  if (LogoFailed) return false;
  // With a single file there is nothing to continue with, so no question is asked.
  if (host_.ChosenFiles().size() < 2) return false;
  if (LoadFailed) {
    if (!host_.AskYesNo("Продолжить обработку других файлов?")) return false;
    // ProcessFiles clears the flags only once, before its loop; left set, this one would make the
    // next file skip all its steps.
    LoadFailed = false;
  }
  if (ResizeFailed) {
    if (!host_.AskYesNo("Ошибка изменения размера файла " + SourceFileName + "! \rПродолжить обработку других файлов?"))
      return false;
    ResizeFailed = false;
  }
  return true;
}

// The flags are tested first because FailReason is shared: it means a refusal only when no step
// failed and no file was written or kept.
std::pair<FileOutcome, std::string> TBatch::Outcome() const {
  if (LoadFailed) return {FileOutcome::LoadFailed, FailReason};
  if (ResizeFailed) return {FileOutcome::ResizeFailed, FailReason};
  if (LogoFailed) return {FileOutcome::LogoFailed, FailReason};
  if (!LastWrittenFile.empty()) return {FileOutcome::Written, LastWrittenFile};
  if (!KeptFile.empty()) return {FileOutcome::Kept, KeptFile};
  if (!FailReason.empty()) return {FileOutcome::Refused, FailReason};
  return {FileOutcome::NotWritten, ""};
}

}  // namespace ravlo
