#include "pipeline/PrepareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pipeline/BatchError.h"
#include "pipeline/TargetSize.h"
#include "pixel/Filters.h"
#include "pixel/Resample.h"
#include "pixel/Sharpen.h"
#include "platform/Limits.h"
#include "platform/OpenFile.h"
#include "readers/CopyRule.h"
#include "readers/Decoders.h"
#include "readers/InputFormats.h"
#include "readers/JpegRows.h"
#include "readers/Registry.h"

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

// The resize of a JPEG file fed strip by strip as the rows are decoded, or null when this file and these
// options do not allow it (the caller then takes the two steps one after the other, which fail as they do).
std::unique_ptr<TStreamResample> StreamFor(JpegRows& jpeg, const Options& o) {
  const ResizeSettings r = ResizeSettingsOf(o);
  if (!IsKernel(r.filter)) return nullptr;
  try {
    // The size limits hold as if the image were loaded whole: a file beyond them fails its load.
    CheckImageSize(jpeg.Width(), jpeg.Height(), jpeg.Grey() ? 1 : 3);
    const TargetSize size = ComputeTargetSize(r, jpeg.Width(), jpeg.Height());
    if (size.width <= 0 || size.height <= 0 || KeepsItsSize(r, jpeg.Width(), jpeg.Height(), size)) return nullptr;
    // "Быстрое уменьшение": the library decodes its quicker way, at 1/d of the size, ceil(width / d) x
    // ceil(height / d), and the resize goes on from there. The decode is set last, once nothing else can fail.
    const int d = DraftReduction(r, jpeg.Width(), jpeg.Height(), size);
    const bool approximate = DraftApplies(r, jpeg.Width(), jpeg.Height(), size);
    const int width = (jpeg.Width() + d - 1) / d, height = (jpeg.Height() + d - 1) / d;
    auto stream = std::make_unique<TStreamResample>(width, height, size.width, size.height, r.filter);
    jpeg.ReduceBy(d);
    if (approximate) jpeg.DecodeApproximately();
    return jpeg.Width() == width && jpeg.Height() == height ? std::move(stream) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Decodes every row of the JPEG into the streamed resize. Rows that never come are black, as in a loaded
// image; a grey file's levels become grey triples, as its 256-grey palette does.
TBitmap DecodeIntoResize(JpegRows& jpeg, TStreamResample& resize) {
  const int width = jpeg.Width(), height = jpeg.Height();
  std::vector<uint8_t> grey(jpeg.Grey() ? static_cast<size_t>(width) * TStreamResample::kStripRows : 0);
  bool ended = false;
  for (int y0 = 0; y0 < height; y0 += TStreamResample::kStripRows) {
    const int n = std::min(TStreamResample::kStripRows, height - y0);
    uint8_t* rows[TStreamResample::kStripRows];
    for (int r = 0; r < n; ++r)
      rows[r] = jpeg.Grey() ? grey.data() + static_cast<size_t>(r) * width : resize.StripRow(r);
    const int got = ended ? 0 : jpeg.Read(rows, n);
    if (got < n) ended = true;
    for (int r = 0; r < n; ++r) {
      uint8_t* out = resize.StripRow(r);
      if (r >= got) {
        std::memset(out, 0, static_cast<size_t>(width) * 3);
      } else if (jpeg.Grey()) {
        for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = rows[r][x];
      }
    }
    resize.PushStrip(n);
  }
  return resize.Finish();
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
    if (route == BatchRoute::kGeneral) {
      if (ProbeFormat(path).empty()) return fail("no format recognises this file");
      const PixelMemory data = ReadWholeFile(path);
      const Bytes all(data.data(), data.size());
      const FormatEntry* format = ChooseFormat(path, all.first(std::min(all.size(), kProbeBytes)));
      if (!format) return fail(path + ": no format recognises this file");
      if (format->decode != DecodeJpeg) {
        const DecodedImage decoded = format->decode(all);
        out.ended_early = decoded.ended_early;
        bitmap = CopyToBitmap(decoded);
      } else {
        JpegRows jpeg(all);
        out.source_width = jpeg.Width();
        out.source_height = jpeg.Height();
        const std::unique_ptr<TStreamResample> stream = resize ? StreamFor(jpeg, *resize) : nullptr;
        out.resized = stream != nullptr;
        bitmap = stream ? DecodeIntoResize(jpeg, *stream) : DecodeJpegToBitmap(jpeg);
        out.ended_early = jpeg.EndedEarly();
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
