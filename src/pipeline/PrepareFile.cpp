#include "pipeline/PrepareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pipeline/BatchError.h"
#include "pipeline/TargetSize.h"
#include "pixel/Filters.h"
#include "pixel/Resample.h"
#include "pixel/Rotate.h"
#include "pixel/Sharpen.h"
#include "platform/Limits.h"
#include "platform/OpenFile.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/InputFormats.h"
#include "readers/JpegRows.h"
#include "readers/Registry.h"
#include "readers/RowSource.h"
#include "readers/SourceMetadata.h"

namespace ravlo {

namespace {

constexpr int kNoFilter = kFilterCount;  // "Без фильтра", the list's item after the kernels

bool IsKernel(int filter) { return filter != kNoFilter && filter != -1; }

void Sharpen(TBitmap& bitmap, const ResizeSettings& r) {
  if (r.sharpness > 0) {
    const auto alpha = static_cast<float>(1 + static_cast<long double>(r.sharpness) / 10);
    const TBitmap copy = bitmap;
    SharpenBitmap(copy, bitmap, alpha);
  }
}

// The resize fed strip by strip as the rows are decoded, or null when these options do not allow it (the
// caller then takes the two steps one after the other, which fail as they do).
std::unique_ptr<StreamResample> StreamFor(RowSource& rows, const Options& o) {
  const ResizeSettings r = ResizeSettingsOf(o);
  if (!IsKernel(r.filter)) return nullptr;
  try {
    // The size limits hold as if the image were loaded whole: a file beyond them fails its load.
    CheckImageSize(rows.Width(), rows.Height(), rows.LoadBytesPerPixel());
    const TargetSize size = ComputeTargetSize(r, rows.Width(), rows.Height());
    if (size.width <= 0 || size.height <= 0 || KeepsItsSize(r, rows.Width(), rows.Height(), size)) return nullptr;
    // "Быстрое уменьшение": a format with a reduced and a quicker decode (JPEG) gives the picture its quicker
    // way, at 1/d of its size, and the resize goes on from there; the others give it as always.
    const int d = DraftReduction(r, rows.Width(), rows.Height(), size);
    if (DraftApplies(r, rows.Width(), rows.Height(), size)) rows.DecodeApproximately();
    if (d > 1) rows.ReduceBy(d);
    return std::make_unique<StreamResample>(rows.Width(), rows.Height(), size.width, size.height, r.filter);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// A file as the loading step reads it: the general reader's format and the file's bytes when they are held
// whole; with a resize to run, the rows that stream into it.
struct Source {
  const FormatEntry* format = nullptr;
  PixelMemory data;
  std::unique_ptr<RowSource> rows;
  std::unique_ptr<StreamResample> stream;  // set when the rows stream
  int width = 0, height = 0;                // the rows' picture as stored, before a reduced decode
};

// Streamed or whole: the one place that decides, for every route. With a resize to run, a file whose rows can
// come one after the other is decoded strip by strip into it, so that its full-size image never exists: read
// from the file itself where its format allows (the PNG source, BMP, raw Netpbm), so that the file is never
// held whole either, else from its bytes. Anything else, and a picture to be turned upright, is loaded whole.
// The source's metadata goes into `metadata`. Returns why no format recognises the file, if none does.
std::optional<std::string> OpenSource(BatchRoute route, const std::string& path, const Options* resize, Source& s,
                                      ImageMetadata& metadata) {
  const FormatEntry* probed = nullptr;
  if (route == BatchRoute::kGeneral) {
    probed = ProbeFormatEntry(path);
    if (!probed) return "no format recognises this file";
  }
  // A picture to be turned upright is loaded whole: the size rule reads the upright size.
  auto turns = [&] { return resize->RzCheckBoxExif && metadata.orientation_pending && metadata.orientation != 1; };
  auto stream = [&] {
    s.width = s.rows->Width(), s.height = s.rows->Height();
    s.stream = StreamFor(*s.rows, *resize);
  };
  bool read = false;  // the metadata is read once, from the file where its rows come from the file
  if (resize) {
    if (route == BatchRoute::kPngSource) s.rows = OpenPngSourceRows(path);
    if (route == BatchRoute::kGeneral) s.rows = OpenFileRowSource(probed->decode, path);
    if (s.rows) {
      metadata = ReadSourceMetadataOfFile(path);
      read = true;
      if (!turns()) stream();
    }
    if (s.stream) return std::nullopt;
    s.rows.reset();
  }
  if (route == BatchRoute::kPngSource && !read) metadata = ReadSourceMetadataOfFile(path);
  if (route != BatchRoute::kGeneral) return std::nullopt;
  s.data = ReadWholeFile(path);
  const Bytes all(s.data.data(), s.data.size());
  s.format = ChooseFormat(path, all.first(std::min(all.size(), kProbeBytes)));
  if (!s.format) return path + ": no format recognises this file";
  if (!read) metadata = ReadSourceMetadata(all, s.format->decode);
  if (resize && !turns()) s.rows = OpenRowSource(s.format->decode, all);
  if (s.rows) stream();
  return std::nullopt;
}

// Decodes every row into the streamed resize. Rows that never come are black, as in a loaded image.
TBitmap DecodeIntoResize(RowSource& source, StreamResample& resize) {
  const int width = source.Width(), height = source.Height();
  bool ended = false;
  for (int y0 = 0; y0 < height; y0 += StreamResample::kStripRows) {
    const int n = std::min(StreamResample::kStripRows, height - y0);
    uint8_t* rows[StreamResample::kStripRows];
    for (int r = 0; r < n; ++r) rows[r] = resize.StripRow(r);
    const int got = ended ? 0 : source.ReadBgr(rows, n);
    if (got < n) ended = true;
    for (int r = got; r < n; ++r) std::memset(rows[r], 0, static_cast<size_t>(width) * 3);
    resize.PushStrip(n);
  }
  return resize.Finish();
}

// The loading step's whole image of a file, by its route.
void LoadWhole(BatchRoute route, const std::string& path, const FormatEntry* format, Bytes data, PreparedFile& out) {
  TBitmap& bitmap = *out.bitmap;
  if (route == BatchRoute::kGeneral) {
    if (format->decode == DecodeJpeg) {
      JpegRows jpeg(data);
      bitmap = DecodeJpegToBitmap(jpeg);
      out.ended_early = jpeg.EndedEarly();
    } else {
      const DecodedImage decoded = format->decode(data);
      out.ended_early = decoded.ended_early;
      bitmap = CopyToBitmap(decoded);
    }
  } else if (route == BatchRoute::kPngSource) {
    LoadPngSource(path, bitmap, &out.ended_early);
  } else if (route == BatchRoute::kIcon) {
    bitmap = DecodeIconOnWhite(ReadWholeFile(path));
  } else if (route == BatchRoute::kPhotoCd) {
    bitmap = CopyToBitmap(DecodePcd(ReadWholeFile(path)));
  } else if (route == BatchRoute::kPsp) {
    bitmap = CopyToBitmap(DecodePsp(ReadWholeFile(path)));
  }
  // Any other extension: no reader; the bitmap stays 0 x 0 and the load does not fail.
}

}  // namespace

void ResizeBitmap(TBitmap& bitmap, const Options& o) {
  if (bitmap.Width() == 0 && bitmap.Height() == 0) throw BatchError("no image to resize");
  const ResizeSettings r = ResizeSettingsOf(o);
  const TargetSize size = ComputeTargetSize(r, bitmap.Width(), bitmap.Height());
  // The list's designed state (no item chosen) shows "Без фильтра" and resizes as it.
  if (KeepsItsSize(r, bitmap.Width(), bitmap.Height(), size)) {
    // Not stretched at all: a stretch to the same size would still blur with the softer filters.
  } else if (!IsKernel(r.filter)) {
    bitmap = StretchNearest(bitmap, size.width, size.height);
  } else {
    StretchResample(size.width, size.height, r.filter, 0, bitmap);
  }
  Sharpen(bitmap, r);
}

bool TurnUpright(TBitmap& bitmap, ImageMetadata& metadata) {
  if (!metadata.orientation_pending || metadata.orientation == 1) return false;
  bitmap = OrientBitmap(bitmap, metadata.orientation);
  metadata.orientation_pending = false;
  return true;
}

std::optional<std::string> ResizeStep(TBitmap& bitmap, const Options& o, bool stretched) {
  try {
    if (stretched) Sharpen(bitmap, ResizeSettingsOf(o));
    else ResizeBitmap(bitmap, o);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "the resize failed";
  }
  return std::nullopt;
}

PreparedFile PrepareFile(const std::string& path, const Options* resize) {
  PreparedFile out;
  out.path = path;
  out.bitmap = std::make_unique<TBitmap>();
  TBitmap& bitmap = *out.bitmap;
  auto fail = [&](const std::string& reason) {
    out.load_failed = true;
    const std::string unreadable = WhyNotARegularFile(path);
    out.reason = unreadable.empty() ? reason : unreadable;
    return std::move(out);
  };

  // A name that is no file at all (a folder, a pipe, a missing file) fails its load with the reason, whatever
  // its extension: nothing is opened that could wait, and a folder is never taken for an empty image.
  if (const std::string why = WhyNotARegularFile(path); !why.empty()) {
    out.load_failed = true;
    out.reason = why;
    return out;
  }
  try {
    const BatchRoute route = BatchRouteOf(ExtensionOf(path));
    Source source;
    if (const std::optional<std::string> unknown = OpenSource(route, path, resize, source, out.metadata))
      return fail(*unknown);
    if (source.stream) {
      out.source_width = source.width;
      out.source_height = source.height;
      bitmap = DecodeIntoResize(*source.rows, *source.stream);
      out.resized = true;
      out.ended_early = source.rows->EndedEarly();
    } else {
      LoadWhole(route, path, source.format, Bytes(source.data.data(), source.data.size()), out);
    }
    // Upright before the size rule, when the resize step runs here (otherwise the loading step turns it).
    if (resize && resize->RzCheckBoxExif && !out.resized) TurnUpright(bitmap, out.metadata);
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  if (!out.resized) {
    out.source_width = bitmap.Width();
    out.source_height = bitmap.Height();
  }
  if (resize) {
    // The resize step, or what is left of it after a streamed decode.
    const std::optional<std::string> failure = ResizeStep(bitmap, *resize, out.resized);
    out.resized = true;
    out.resize_failed = failure.has_value();
    if (failure) out.reason = *failure;
  }
  return out;
}

}  // namespace ravlo
