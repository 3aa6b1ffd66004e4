// The logo preview as a user meets it: the picture's size and place in the window as it first opens, the
// file read again at every opening, and a rebuild cut short by the window closing.
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>

#include "AppTestKit.h"
#include "app/FormLogotip.h"
#include "app/FormPreview.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// A picture whose every column tells its x: red x mod 256, green x div 256, blue 0x80.
QImage Columns(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x % 256, x / 256, 0x80));
  return image;
}

int ColumnAt(const QImage& shown, int x, int y) {
  const QRgb c = shown.pixel(x, y);
  return qRed(c) + 256 * qGreen(c);
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFormGl> gl_;
  TFormLogotip* logo_ = nullptr;
  TFormPreview* preview_ = nullptr;
  std::unique_ptr<QTemporaryDir> dir_;

  QString Source(const QImage& image) {
    const QString path = dir_->filePath(QStringLiteral("source.png"));
    if (!image.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
    gl_->OpenPictureDialog1.Files = {path};
    gl_->OpenPictureDialog1.FileName = path;
    return path;
  }
  // Ticks "Наносить логотип" when needed, then "Предпросмотр", as the user clicks them.
  void Open() {
    if (!logo_->RzCheckBoxLogotip->isChecked()) logo_->RzCheckBoxLogotip->click();
    logo_->RzPreView->click();
  }
  QImage Shown() const { return preview_->Image1->pixmap().toImage(); }

 private slots:
  void init() {
    gl_ = MakeWindows();
    logo_ = gl_->Dialogs().FormLogotip;
    preview_ = gl_->Dialogs().FormPreview;
    dir_ = std::make_unique<QTemporaryDir>();
    // The designed first size: the widening for the title is done once and undone.
    preview_->WidenForTitle(nullptr);
    preview_->resize(418, 395);
  }
  void cleanup() {
    gl_.reset();
    dir_.reset();
  }

  // In the window as it first opens (panel 418 x 395, picture area 416 x 393) a large landscape picture is
  // reduced to the panel's width, centred and cropped by a pixel at each side; a small one keeps its size.
  void sizeInTheFirstWindow() {
    Source(Columns(836, 627));
    Open();
    QVERIFY(preview_->isVisible());
    QCOMPARE(preview_->RzPanel1->size(), QSize(418, 395));
    QCOMPARE(preview_->Image1->size(), QSize(416, 393));
    QCOMPARE(Shown().size(), QSize(418, 314));
    // Shown column x is source column 2x + 1; the area's first and last columns show the picture's second
    // and second to last.
    const QImage area = preview_->Image1->grab().toImage();
    QCOMPARE(ColumnAt(area, 0, 60), 3);
    QCOMPARE(ColumnAt(area, 415, 60), 833);
    // Above and below the picture the area is empty: the picture starts (393 - 314) div 2 rows down.
    QVERIFY(area.pixel(200, 38) != Shown().pixel(201, 0));
    QCOMPARE(area.pixel(200, 39), Shown().pixel(201, 0));

    logo_->RzPreView->click();
    QVERIFY(!preview_->isVisible());
    Source(Columns(300, 200));
    Open();
    QCOMPARE(Shown().size(), QSize(300, 200));
    QCOMPARE(ColumnAt(Shown(), 299, 0), 299);
  }

  // While the main window runs the logo dialog modally, the preview takes input (resizing, maximising) and
  // the window manager's close box closes it: the box is unticked and the pictures are released.
  void closeBoxBesideTheModalLogoDialog() {
    Source(Columns(300, 200));
    bool opened = false, blocked = true;
    auto user = OnNextModal([&](QWidget* dialog) {
      Open();
      opened = preview_->isVisible() && logo_->RzPreView->isChecked() && gl_->Batch().PreviewSource;
      blocked = QGuiApplicationPrivate::instance()->isWindowBlocked(preview_->windowHandle());
      QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(preview_->windowHandle());
      dialog->close();
    });
    gl_->RzLogotipClick();
    QVERIFY(opened);
    QVERIFY(!blocked);
    QVERIFY(!preview_->isVisible());
    QVERIFY(!logo_->RzPreView->isChecked());
    QVERIFY(!gl_->Batch().PreviewSource && !gl_->Batch().WorkBitmap);
  }

  // Closing the preview releases what it loaded; opening it again reads the file as it is now.
  void reopeningReloadsTheFile() {
    const QString path = Source(Columns(300, 200));
    Open();
    QCOMPARE(Shown().size(), QSize(300, 200));
    preview_->close();
    QVERIFY(!logo_->RzPreView->isChecked());
    QVERIFY(!gl_->Batch().PreviewSource && !gl_->Batch().WorkBitmap);

    QImage blue(200, 150, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    QVERIFY(blue.save(path, "PNG"));
    Open();
    QVERIFY(logo_->RzPreView->isChecked());
    QCOMPARE(Shown().size(), QSize(200, 150));
    QCOMPARE(Shown().pixel(150, 10), qRgb(0, 0, 255));
  }

  // A close that arrives while the picture is loaded or built (pending events are processed in between)
  // ends the work at once: nothing is left loaded and nothing released is used (the sanitizer watches).
  void closedWhileBuilding() {
    Source(Columns(836, 627));
    // While the file is loaded.
    QTimer::singleShot(0, preview_, &QWidget::close);
    Open();
    QVERIFY(!preview_->isVisible());
    QVERIFY(!logo_->RzPreView->isChecked());
    QVERIFY(!gl_->Batch().PreviewSource && !gl_->Batch().WorkBitmap);
    QVERIFY(Shown().isNull());
    // While a setting's change builds it again.
    logo_->RzPreView->click();
    QCOMPARE(Shown().size(), QSize(418, 314));
    QTimer::singleShot(0, preview_, &QWidget::close);
    logo_->RzTrackBarLogTransparent->setValue(100);
    QVERIFY(!preview_->isVisible());
    QVERIFY(!gl_->Batch().PreviewSource && !gl_->Batch().WorkBitmap);
    QVERIFY(Shown().isNull());
    // While the notice of a logo larger than the picture waits for its answer, in the middle of stamping.
    Source(Columns(30, 20));
    bool noticed = false;
    auto closer = OnNextModal([&](QWidget* notice) {
      noticed = true;
      preview_->close();
      notice->close();
    });
    logo_->RzPreView->click();
    QVERIFY(noticed);
    QVERIFY(!preview_->isVisible());
    QVERIFY(!gl_->Batch().PreviewSource && !gl_->Batch().WorkBitmap);
  }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
