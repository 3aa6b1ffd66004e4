// The logo steps of the batch and of the preview: the dialog's values read at the moment the step runs,
// the logo prepared and stamped by the logo library, the sliders and the notice answered by the host.
#include <filesystem>
#include <system_error>

#include "logo/Logo.h"
#include "pipeline/Batch.h"

namespace ravlo {

namespace {

// The offset sliders and the logo-size notice, as the host holds them.
class HostSliders : public LogoSliders {
 public:
  explicit HostSliders(BatchHost& host) : host_(host) {}
  int SetMaximumX(int maximum) override {
    host_.SetLogoSliderMaximum(BatchHost::LogoSlider::X, maximum);
    return host_.GetOptions().RzTrackBarLogX;
  }
  int SetMaximumY(int maximum) override {
    host_.SetLogoSliderMaximum(BatchHost::LogoSlider::Y, maximum);
    return host_.GetOptions().RzTrackBarLogY;
  }
  void LogoTooLarge() override {
    if (!host_.GetOptions().RzCheckBoxWarningLog) host_.ShowLogoSizeNotice();
  }

 private:
  BatchHost& host_;
};

LogoPlacement PlacementOf(const Options& o, bool preview) {
  LogoPlacement p;
  // The anchors in the order the placement tests them.
  p.anchor = o.RzRadioButtonLogVL       ? LogoAnchor::TopLeft
             : o.RzRadioButtonLogVP     ? LogoAnchor::TopRight
             : o.RzRadioButtonLogNL     ? LogoAnchor::BottomLeft
             : o.RzRadioButtonLogNP     ? LogoAnchor::BottomRight
             : o.RzRadioButtonLogCenter ? LogoAnchor::Centre
                                        : LogoAnchor::None;
  p.strip = !o.RzCheckBoxLogoOutImage          ? LogoStrip::None
            : o.RzRadioButtonOutImageRight     ? LogoStrip::Right
            : o.RzRadioButtonOutImageBottem    ? LogoStrip::Bottom
                                               : LogoStrip::None;
  p.transparency = o.RzTrackBarLogTransparent;
  p.angle = o.RzTrackBarLogRotate;
  p.preview = preview;
  return p;
}

TextLogoSettings TextSettingsOf(const Options& o) {
  TextLogoSettings s;
  s.text = o.RzEditTextLogotipa;
  s.face = o.RzFontComboBoxFont;
  s.size_item = o.RzComboBoxFontSize;
  s.style_item = o.RzComboBoxStyle;
  s.colour_item = o.RzColorComboBoxColor;
  s.opaque_background = o.LogAddFon && !o.RzCheckBoxLogoOutImage;
  s.background = o.RzColorComboBoxLogFon;
  return s;
}

}  // namespace

bool LogoFileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec) && !ec;
}

PreparedLogo PrepareBatchLogo(const Options& o, int width, int height, bool text) {
  if (text) return PrepareTextLogo(TextSettingsOf(o));
  // The percent field is read when the scaling needs it, after the file has been loaded.
  const std::function<int()> percent = [&o] {
    try {
      return StrToInt(o.RzEditSizeLogotip);
    } catch (const ConversionError&) {
      WholeBatchError e("the logo size in percent (RzEditSizeLogotip) is '" + o.RzEditSizeLogotip +
                            "', not a whole number",
                        BatchFailure::NotANumber);
      e.Text = o.RzEditSizeLogotip;
      throw e;
    }
  };
  try {
    return PrepareImageLogo(o.LogoFile, width, height, o.RzRadioButtonSizeLogotip ? &percent : nullptr,
                            PlacementOf(o, false).strip);
  } catch (const LogoLoadError&) {
    throw;
  } catch (const WholeBatchError&) {
    throw;
  } catch (const std::exception& e) {
    throw WholeBatchError(e.what());
  }
}

// What a prepared logo depends on besides the image: the text logo's settings, or the picture logo's file
// (its name, size and time of change) when it is not scaled to the image; "" for a logo that depends on the
// image, which is prepared for every image.
std::string LogoCacheKey(const Options& o, bool text) {
  if (text) {
    const TextLogoSettings s = TextSettingsOf(o);
    return "text\n" + s.text + "\n" + s.face + "\n" + std::to_string(s.size_item) + " " +
           std::to_string(s.style_item) + " " + std::to_string(s.colour_item) + " " +
           std::to_string(s.opaque_background) + " " + std::to_string(s.background);
  }
  if (o.RzRadioButtonSizeLogotip) return "";
  std::error_code ec;
  const auto size = std::filesystem::file_size(o.LogoFile, ec);
  if (ec) return "";
  const auto time = std::filesystem::last_write_time(o.LogoFile, ec);
  if (ec) return "";
  return "picture\n" + o.LogoFile + "\n" + std::to_string(size) + " " +
         std::to_string(time.time_since_epoch().count());
}

bool TBatch::PrepareLogo(PreparedLogo& logo, int width, int height, bool text) {
  LogoNote.clear();
  const Options& o = host_.GetOptions();
  const std::string key = LogoCacheKey(o, text);
  // A logo that does not depend on the image is prepared once and copied for each image (placing turns it
  // in place). A picture that was not drawn (too large for this image) is not kept: the next image may take it.
  if (!key.empty() && key == logo_cache_key_) {
    logo = logo_cache_;
    LogoNote = logo.note;
    return true;
  }
  try {
    logo = PrepareBatchLogo(o, width, height, text);
  } catch (const LogoLoadError& e) {
    LogoFailed = true;
    FailReason = std::string("Невозможно загрузить файл логотипа! (") + e.what() + ")";
    host_.ShowMessage("Невозможно загрузить файл логотипа!");
    return false;
  }
  LogoNote = logo.note;
  if (!key.empty() && (text || !logo.too_large)) {
    logo_cache_key_ = key;
    logo_cache_ = logo;
  }
  return true;
}

bool TBatch::StampLogo(TBitmap& image, bool text, bool preview) {
  PreparedLogo logo;
  if (!PrepareLogo(logo, image.Width(), image.Height(), text)) return false;
  HostSliders sliders(host_);
  PlaceLogo(image, logo, PlacementOf(host_.GetOptions(), preview), sliders);
  return true;
}

void TBatch::ApplyImageLogo() {
  if (WorkBitmap) StampLogo(*WorkBitmap, false, false);
}

void TBatch::ApplyTextLogo() {
  if (WorkBitmap) StampLogo(*WorkBitmap, true, false);
}

void TBatch::PreviewLogo(bool text) {
  static const TBitmap kNoSource;
  const TBitmap& source = PreviewSource ? *PreviewSource : kNoSource;
  PreparedLogo logo;
  if (!PrepareLogo(logo, source.Width(), source.Height(), text)) return;  // WorkBitmap keeps what it held
  // The copy goes into the storage WorkBitmap already has: a large picture is not allocated afresh at every
  // rebuild. The picture is held here while it is stamped, so that a preview closed meanwhile (the notice
  // runs the window's events) releases nothing that is in use.
  std::unique_ptr<TBitmap> image = std::move(WorkBitmap);
  if (!image) image = std::make_unique<TBitmap>();
  *image = source;
  image->SetPixelFormat(PixelFormat::pf24bit);
  HostSliders sliders(host_);
  PlaceLogo(*image, logo, PlacementOf(host_.GetOptions(), true), sliders);
  WorkBitmap = std::move(image);
}

void TBatch::PreviewImageLogo() { PreviewLogo(false); }

void TBatch::PreviewTextLogo() { PreviewLogo(true); }

}  // namespace ravlo
