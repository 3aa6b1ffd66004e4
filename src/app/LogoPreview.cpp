#include "app/LogoPreview.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <memory>

#include "app/FormLogotip.h"
#include "app/FormPreview.h"
#include "app/PictureDialog.h"
#include "app/UiKit.h"
#include "pipeline/Batch.h"
#include "pipeline/BatchHost.h"
#include "pipeline/PrepareFile.h"
#include "pipeline/PreviewFit.h"
#include "platform/qt/QImageBridge.h"

namespace ravlo {

void TLogoPreview::Connect(TFormLogotip* logo, TFormPreview* preview) {
  preview_ = preview;
  if (!logo || !preview) return;
  // The preview is a window of the logo dialog's own: Qt lets a modal dialog's child windows take input (the
  // close box, resizing, maximising).
  if (preview->parentWidget() != logo) preview->setParent(logo, preview->windowFlags());
  // The choice follows the window's visibility, not the tick of the box.
  connect(logo, &TFormLogotip::PreviewClicked, this, [this, logo, preview] {
    if (preview->isVisible()) {
      preview->close();
    } else if (!sources_.Files.isEmpty() && sources_.FirstFileExists()) {
      preview->WidenForTitle(logo);
      preview->show();
      Show();
    }
  });
  connect(logo, &TFormLogotip::Rebuild, this, [this, preview] {
    if (preview->isVisible()) Build();
  });
  connect(preview, &TFormPreview::Resized, this, &TLogoPreview::Build);
  connect(logo, &TFormLogotip::PreviewCloseRequested, preview, [preview] {
    if (preview->isVisible()) preview->close();
  });
  connect(preview, &TFormPreview::Closed, logo, [this, logo] {
    logo->RzPreView->setChecked(false);
    Release();
  });
}

void TLogoPreview::Show() {
  batch_.LoadFailed = batch_.ResizeFailed = batch_.LogoFailed = false;
  batch_.PreviewSource = std::make_unique<TBitmap>();
  if (sources_.Files.isEmpty() || !sources_.FirstFileExists()) return;
  batch_.SourceFileName = ToPath(sources_.FileName);
  batch_.SourceExt = ExtensionOf(batch_.SourceFileName);
  host_.ProcessMessages();
  if (!batch_.PreviewSource) return;  // the window was closed meanwhile
  try {
    batch_.LoadSourceImage();
  } catch (const std::exception& e) {
    host_.ShowMessage(e.what());
  }
  if (!batch_.PreviewSource) {  // closed while the failure was told: nothing stays loaded
    batch_.WorkBitmap.reset();
    return;
  }
  // The loaded picture becomes the preview's source; each build stamps a fresh copy of it.
  if (batch_.WorkBitmap && !batch_.LoadFailed) {
    batch_.PreviewSource = std::move(batch_.WorkBitmap);
    batch_.PreviewSource->SetPixelFormat(PixelFormat::pf24bit);
  }
  batch_.WorkBitmap.reset();
  Build();
}

void TLogoPreview::Build() {
  TFormPreview* preview = preview_;
  if (!preview || !preview->isVisible() || !batch_.PreviewSource) return;
  // A change that arrives while a picture is being built (messages are processed in between) builds it
  // once more afterwards, so that the picture shown follows the latest settings.
  if (building_) {
    stale_ = true;
    return;
  }
  building_ = true;
  do {
    stale_ = false;
    // Into the storage WorkBitmap already has: a large picture is not allocated afresh at every rebuild.
    if (!batch_.WorkBitmap) batch_.WorkBitmap = std::make_unique<TBitmap>();
    *batch_.WorkBitmap = *batch_.PreviewSource;
    host_.ProcessMessages();
    if (!batch_.PreviewSource) break;  // closed meanwhile
    if (batch_.PreviewSource->Empty()) {
      // A first file that could not be loaded, or holds no pixels: an empty panel, nothing to stamp.
      preview->Image1->clear();
      break;
    }
    const Options& o = host_.GetOptions();
    try {
      if (o.LogoPage == 1) {
        batch_.PreviewTextLogo();
      } else if (LogoFileExists(o.LogoFile)) {
        batch_.PreviewImageLogo();
      } else {
        host_.ShowMessage("Не загружен файл логотипа!");
      }
    } catch (const std::exception& e) {
      host_.ShowMessage(e.what());
    }
    if (!batch_.PreviewSource) break;  // closed meanwhile
    // A logo step cut short by a failure leaves no picture of its own: the source is shown without a logo.
    const TBitmap& stamped = batch_.WorkBitmap ? *batch_.WorkBitmap : *batch_.PreviewSource;
    const QSize image = preview->Image1->size(), panel = preview->RzPanel1->size();
    const TBitmap picture =
        PreviewPicture(stamped, image.width(), image.height(), panel.width(), panel.height());
    preview->Image1->setPixmap(picture.Empty() ? QPixmap() : QPixmap::fromImage(ToQImage(picture)));
  } while (stale_ && batch_.PreviewSource);
  building_ = false;
  if (!batch_.PreviewSource) batch_.WorkBitmap.reset();  // closed meanwhile: nothing stays loaded
}

void TLogoPreview::Release() {
  batch_.PreviewSource.reset();
  batch_.WorkBitmap.reset();
  if (preview_) preview_->Image1->clear();
}

}  // namespace ravlo
