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
    return PrepareImageLogo(o.LogoFile, width, height, o.RzRadioButtonSizeLogotip ? &percent : nullptr);
  } catch (const LogoLoadError&) {
    throw;
  } catch (const WholeBatchError&) {
    throw;
  } catch (const std::exception& e) {
    throw WholeBatchError(e.what());
  }
}

bool TBatch::StampLogo(TBitmap& image, bool text, bool preview) {
  PreparedLogo logo;
  try {
    logo = PrepareBatchLogo(host_.GetOptions(), image.Width(), image.Height(), text);
  } catch (const LogoLoadError& e) {
    LogoFailed = true;
    FailReason = std::string("Невозможно загрузить файл логотипа! (") + e.what() + ")";
    host_.ShowMessage("Невозможно загрузить файл логотипа!");
    return false;
  }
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

namespace {
TBitmap PreviewCopy(const std::unique_ptr<TBitmap>& source) {
  TBitmap image = source ? *source : TBitmap();
  image.SetPixelFormat(PixelFormat::pf24bit);
  return image;
}
}  // namespace

void TBatch::PreviewImageLogo() {
  TBitmap image = PreviewCopy(PreviewSource);
  if (StampLogo(image, false, true)) WorkBitmap = std::make_unique<TBitmap>(std::move(image));
}

void TBatch::PreviewTextLogo() {
  TBitmap image = PreviewCopy(PreviewSource);
  if (StampLogo(image, true, true)) WorkBitmap = std::make_unique<TBitmap>(std::move(image));
}

}  // namespace ravlo
