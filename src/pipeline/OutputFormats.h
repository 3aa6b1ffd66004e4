// The output formats: one row per page of the output format dialog, with the page's caption, the extension
// of its files, its names on the command line and its writer. Naming, the save step and ravlo-batch (its
// flags and help) all read this table.
#pragma once
#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "encoders/MetadataBlocks.h"
#include "encoders/Writers.h"
#include "pipeline/Options.h"

namespace ravlo {

class TBatch;

// The pages of FormFormat.RzPageControl1, in their order.
enum FormatPageIndex {
  kPageJpg,
  kPageBmp,
  kPagePng,
  kPageTga,
  kPageIco,
  kPageGif,
  kPagePcx,
  kPageTif,
  kPageEmf,
  kPageJpeg2000,
  kPageWebp,
  kPageAvif,
  kFormatPageCount
};

// The writer of a format, as the save step calls it: prepares the working image the way the format asks
// (BMP and ICO convert the working image itself) and returns the encoding of what it prepared, which runs
// once the output name is settled and the existing-file rule allows writing. Options read here are taken
// by value, as they stand when the branch begins.
using PrepareWriter = std::function<FileBytes()> (*)(TBatch& batch, const Options& o);

struct OutputFormat {
  FormatPageIndex page;
  const char* caption;                   // the page's caption ("JPG")
  const char* extension;                 // of the written files, lower case (".jpg")
  std::array<const char*, 2> cli_names;  // ravlo-batch --format names; the first is shown; nullptr unused
  PrepareWriter writer;
  // The writer's refusals (WriterRefusal) are told to the user in its own words and the batch goes on; other
  // writers' refusals fail the file like any writer failure.
  bool tells_refusals = false;
  // Where the source's metadata goes in the format's files (MetadataBlocks.h); NoMetadata: the format has
  // no room for it, and "Метаданные:" is off on its page.
  OutputKind metadata = OutputKind::NoMetadata;
};

// Every format, in page order.
std::span<const OutputFormat> OutputFormats();

// The format of a page; nullptr for an index outside the pages (no page active).
const OutputFormat* OutputFormatOfPage(int page);

// The source's metadata as the output carries it: the batch's SourceMetadata edited for the working
// image's size under "Метаданные:" (an item outside the list counts as its designed "сохранять все").
// Throws ImageError when a source block cannot be read.
ImageMetadata OutputMetadata(const TBatch& batch, const Options& o);

// The format of a command-line name ("jpg", "jpeg", "tiff", ...); nullptr when none has it.
const OutputFormat* OutputFormatNamed(std::string_view name);

}  // namespace ravlo
