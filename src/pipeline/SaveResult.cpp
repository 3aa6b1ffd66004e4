// The save step: the chosen format's preparation of the image, the output name and the existing-file
// rule, then the writer, whose bytes are written safely (complete or not at all).
#include "encoders/MetadataBlocks.h"
#include "encoders/Writers.h"
#include "pipeline/Batch.h"
#include "pipeline/OutputFormats.h"
#include "pipeline/OutputName.h"
#include "platform/SafeFile.h"

namespace ravlo {

void TBatch::SaveResult() {
  if (!WorkBitmap) throw BatchError("no image to write for " + SourceFileName);

  // Names the output, applies the existing-file rule and writes what encode gives. A writer's failure and a
  // write error leave as a BatchError that names the file; a refusal of a writer that tells its refusals
  // leaves as it is.
  auto write = [this](const OutputFormat& format, const std::function<FileBytes()>& encode) {
    const std::string name = OutputFileName(host_.GetOptions(), SourceFileName, SeqNumber, format.extension);
    const std::string path = OutputPath(host_.DestinationFolder(), name);
    // An empty working image is no picture: some writers would make a file that no program opens, so it
    // fails like any other write, in every format, and before the overwrite question (nobody is asked to
    // replace a file that is then not written). With the resize step on, the empty image is its result (0 %,
    // a width of 0, ...); without it, the file's extension has no reader.
    if (WorkBitmap->Empty()) {
      const std::string why = host_.GetOptions().RzNoChSize
                                  ? "nothing was loaded from " + SourceFileName
                                  : "the new size of " + SourceFileName + " is " + std::to_string(WorkBitmap->Width()) +
                                        " x " + std::to_string(WorkBitmap->Height()) + " pixels";
      throw BatchError("cannot write " + path + ": " + why,
                       host_.GetOptions().RzNoChSize ? BatchFailure::NothingLoaded : BatchFailure::EmptyResize, path);
    }
    if (!MayWriteOutput(host_, path)) {
      KeptFile = path;
      return;
    }
    FileBytes bytes;
    try {
      bytes = encode();
      // The source's metadata, edited for this output, into the finished file (a format without room for it
      // never reads it, and the encoder of one that stores it itself has done so).
      if (!SourceMetadata.Empty() && format.metadata != OutputKind::NoMetadata && format.metadata != OutputKind::InWriter)
        bytes = WithMetadata(std::move(bytes), format.metadata, OutputMetadata(*this, host_.GetOptions()));
    } catch (const WriterRefusal& refusal) {
      if (format.tells_refusals) throw;
      throw BatchError("cannot write " + path + ": " + refusal.what(), BatchFailure::EncodeFailed, path);
    } catch (const std::exception& e) {
      throw BatchError("cannot write " + path + ": " + e.what(), BatchFailure::EncodeFailed, path);
    }
    try {
      // Renaming on a clash takes the first free name at the moment of writing.
      if (host_.GetOptions().RzComboBoxExisting == kExistingRename) {
        LastWrittenFile = WriteNewFileSafely(path, bytes);
      } else {
        WriteFileSafely(path, bytes);
        LastWrittenFile = path;
      }
    } catch (const FileWriteError& e) {
      throw BatchError(e.what(), BatchFailure::WriteFailed, e.Path, e.Errno);
    }
    PlannedFile = path;
  };

  // The formats are tested in this order, the page read afresh for each test; only the active page's
  // branch acts.
  static constexpr FormatPageIndex kOrder[] = {kPageJpeg2000, kPageBmp, kPageJpg, kPageGif,
                                               kPageTga,      kPageTif, kPagePng, kPagePcx,
                                               kPageIco,      kPageEmf, kPageWebp, kPageAvif};
  static_assert(std::size(kOrder) == kFormatPageCount);
  for (FormatPageIndex page : kOrder) {
    if (host_.GetOptions().FormatPage == page) {
      const OutputFormat& format = *OutputFormatOfPage(page);
      const std::function<FileBytes()> encode = format.writer(*this, host_.GetOptions());
      try {
        write(format, encode);
      } catch (const WriterRefusal& refusal) {
        // Told in the writer's own words; no file, and the batch goes on.
        FailReason = refusal.what();
        host_.ShowMessage(refusal.what());
      }
    }
    host_.ProcessMessages();
  }
}

}  // namespace ravlo
