// The logo dialog's preview: the first chosen file is loaded once when the preview window opens, then
// stamped afresh with the logo at every change of the dialog and shown fitted in the window. The dialog's
// "Предпросмотр" box and the window follow each other.
#pragma once
#include <QObject>

namespace ravlo {

class BatchHost;
class TBatch;
class TFormLogotip;
class TFormPreview;
class TOpenPictureDialog;

class TLogoPreview : public QObject {
 public:
  // The main window's batch, its host and its chooser of source files.
  TLogoPreview(TBatch& batch, BatchHost& host, const TOpenPictureDialog& sources)
      : batch_(batch), host_(host), sources_(sources) {}

  // Ties the dialog and the window together (nothing when either is missing).
  void Connect(TFormLogotip* logo, TFormPreview* preview);

 private:
  // Loads the first chosen file as the preview's source, then builds the picture.
  void Show();
  // Stamps the logo on a copy of the source and shows it.
  void Build();
  // The window closed: nothing stays loaded.
  void Release();

  TBatch& batch_;
  BatchHost& host_;
  const TOpenPictureDialog& sources_;
  TFormPreview* preview_ = nullptr;
  bool building_ = false;
  bool stale_ = false;
};

}  // namespace ravlo
