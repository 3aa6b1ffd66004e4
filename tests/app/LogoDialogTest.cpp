// The logo dialog: its designed state, the handlers' rules, the percent field's key filter and the close check.
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "AppTestKit.h"
#include "app/ColorList.h"
#include "app/FormLogotip.h"
#include "app/FormPreview.h"
#include "pipeline/SettingsRecord.h"

using namespace ravlo;
using namespace ravlo::test;

class LogoDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFormGl> gl_;
  TFormLogotip* d_ = nullptr;

  // Clicks a check box or radio button as the user does (its click handler runs).
  static void Click(QAbstractButton* b) { b->click(); }


 private slots:
  void init() {
    gl_ = MakeWindows();
    d_ = gl_->Dialogs().FormLogotip;
  }
  void cleanup() { gl_.reset(); }

  void designedState() {
    QCOMPARE(d_->windowTitle(), QStringLiteral("Логотип"));
    QCOMPARE(d_->size(), QSize(264, 513));
    QCOMPARE(d_->RzPageControl1->currentIndex(), 1);
    QCOMPARE(d_->RzFontComboBoxFont->currentText(), QStringLiteral("Arial"));
    QCOMPARE(d_->RzComboBoxFontSize->currentText(), QStringLiteral("20"));
    QCOMPARE(d_->RzComboBoxStyle->currentIndex(), -1);
    QCOMPARE(d_->RzComboBoxStyle->placeholderText(), QStringLiteral("Обычный"));
    QCOMPARE(d_->RzColorComboBoxColor->currentIndex(), 10);
    QCOMPARE(d_->RzColorComboBoxColor->Colour(), 0x0000FFu);  // red as a colour value 0x00BBGGRR
    QCOMPARE(d_->RzEditSizeLogotip->text(), QStringLiteral("50"));
    QCOMPARE(d_->RzEditTextLogotipa->text(), QStringLiteral("Тест"));
    QVERIFY(d_->RzRadioButtonLogNL->isChecked());
    QVERIFY(!d_->RzCheckBoxLogotip->isChecked());
    QVERIFY(!d_->RzPanel5->isEnabled() && !d_->RzPanel3->isEnabled() && !d_->RzPreView->isEnabled());
    // Every field of the dialog's options is its designed default.
    QVERIFY(gl_->GetOptions() == Options{});
  }

  void sliderLabels() {
    d_->RzTrackBarLogRotate->setValue(90);
    QCOMPARE(d_->RzLabelRotateLog->text(), QStringLiteral("90°"));
    d_->RzTrackBarLogTransparent->setValue(200);
    QCOMPARE(d_->RzLabelTranspLog->text(), QStringLiteral("200"));
    d_->RzTrackBarLogX->setValue(7);
    d_->RzTrackBarLogY->setValue(8);
    QCOMPARE(d_->RzLabelX->text() + d_->RzLabelY->text(), QStringLiteral("78"));
  }

  void percentKeyFilter() {
    TScriptedPrompts prompts;
    Click(d_->RzCheckBoxLogotip);
    d_->RzEditSizeLogotip->clear();
    Type(d_->RzEditSizeLogotip, QStringLiteral("5."));
    QCOMPARE(d_->RzEditSizeLogotip->text(), QStringLiteral("5."));
    Type(d_->RzEditSizeLogotip, QStringLiteral("a"));
    QCOMPARE(d_->RzEditSizeLogotip->text(), QString());
    QCOMPARE(prompts.messages, QStringList{QStringLiteral("В этом поле должны быть только цифры!")});
  }

  void closeCheck_data() {
    QTest::addColumn<bool>("master");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("percentText");
    QTest::addColumn<bool>("logoFile");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString zero = QStringLiteral("Поле \"Размер логотипа в процентах\" не должно быть пустым или равно нулю!");
    const QString file = QStringLiteral("Файл логотипа не существует или не загружен!");
    const QString empty_text = QStringLiteral("Поле \"Текст\" не дорлжно быть пустым!");
    QTest::newRow("master off closes") << false << 0 << true << "0" << false << "" << "";
    QTest::newRow("05 passes") << true << 0 << true << "05" << true << "" << "";
    QTest::newRow("5. passes") << true << 0 << true << "5." << true << "" << "";
    QTest::newRow("0 refused") << true << 0 << true << "0" << true << "x" << zero;
    QTest::newRow("00 refused") << true << 0 << true << "00" << true << "x" << zero;
    QTest::newRow("empty refused") << true << 0 << true << "" << true << "x" << zero;
    QTest::newRow("percent first") << true << 0 << true << "" << false << "x" << zero;
    QTest::newRow("original size ignores percent") << true << 0 << false << "" << true << "" << "";
    QTest::newRow("no logo file") << true << 0 << false << "50" << false << "x" << file;
    QTest::newRow("empty text") << true << 1 << true << "0" << false << "" << empty_text;
    QTest::newRow("text page ignores picture") << true << 1 << true << "0" << false << "x" << "";
  }
  void closeCheck() {
    QFETCH(bool, master);
    QFETCH(int, page);
    QFETCH(bool, percent);
    QFETCH(QString, percentText);
    QFETCH(bool, logoFile);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    d_->RzCheckBoxLogotip->setChecked(master);
    d_->RzPageControl1->setCurrentIndex(page);
    (percent ? d_->RzRadioButtonSizeLogotip : d_->RzRadioButtonNoSizeLogotip)->setChecked(true);
    d_->RzEditSizeLogotip->setText(percentText);
    d_->OpenPictureDialogLog.FileName = logoFile ? WriteFile(dir, "logo.png") : dir.filePath("none.png");
    d_->RzEditTextLogotipa->setText(text);
    QCOMPARE(d_->CloseRefusal(), message);

    // Escape and the close button run the same check: a refusal keeps the dialog open.
    TScriptedPrompts prompts;
    bool done = false;
    auto closer = OnNextModal([&](QWidget*) {
      QTest::keyClick(d_, Qt::Key_Escape);
      if (d_->isVisible()) d_->RzClose->click();
      done = !d_->isVisible();
      if (!done) {
        d_->RzCheckBoxLogotip->setChecked(false);
        d_->RzClose->click();
      }
    });
    d_->exec();
    QCOMPARE(done, message.isEmpty());
    QCOMPARE(prompts.messages, (message.isEmpty() ? QStringList() : QStringList{message, message}));
  }

  // The strip below leaves only X to move the logo, the strip on the right only Y; the anchors and the turn
  // wait while a strip is chosen.
  void stripRules() {
    QList<QWidget*> controls{d_->RzRadioButtonLogVL, d_->RzTrackBarLogRotate, d_->RzTrackBarLogX,
                             d_->RzTrackBarLogY, d_->RzRadioButtonOutImageBottem, d_->RzRadioButtonOutImageRight};
    const auto available = [&] {
      QStringList names;
      for (QWidget* w : controls)
        if (w->isEnabled()) names << w->objectName();
      return names;
    };
    Click(d_->RzCheckBoxLogotip);
    d_->show();
    QCOMPARE(available(), (QStringList{"RzRadioButtonLogVL", "RzTrackBarLogRotate", "RzTrackBarLogX", "RzTrackBarLogY"}));
    Click(d_->RzCheckBoxLogoOutImage);
    QCOMPARE(available(), (QStringList{"RzTrackBarLogX", "RzRadioButtonOutImageBottem", "RzRadioButtonOutImageRight"}));
    QVERIFY(!d_->LogAddFon->isEnabled());
    Click(d_->RzRadioButtonOutImageRight);
    QCOMPARE(available(), (QStringList{"RzTrackBarLogY", "RzRadioButtonOutImageBottem", "RzRadioButtonOutImageRight"}));
    Click(d_->RzRadioButtonOutImageBottem);
    QCOMPARE(available(), (QStringList{"RzTrackBarLogX", "RzRadioButtonOutImageBottem", "RzRadioButtonOutImageRight"}));

    // Unticking the master box makes everything unavailable; ticking it again restores each control's state.
    Click(d_->RzCheckBoxLogotip);
    QCOMPARE(available(), QStringList());
    Click(d_->RzCheckBoxLogotip);
    QCOMPARE(available(), (QStringList{"RzTrackBarLogX", "RzRadioButtonOutImageBottem", "RzRadioButtonOutImageRight"}));
    d_->hide();
  }

  // The background colour is available on the text page without a strip, and with "Использовать
  // непрозрачный фон" ticked.
  void backgroundRules() {
    Click(d_->RzCheckBoxLogotip);
    Click(d_->LogAddFon);
    QVERIFY(d_->RzColorComboBoxLogFon->isEnabled());
    Click(d_->LogAddFon);
    QVERIFY(!d_->RzColorComboBoxLogFon->isEnabled());
    emit d_->RzPageControl1->tabBarClicked(0);
    QVERIFY(!d_->LogAddFon->isEnabled());
    emit d_->RzPageControl1->tabBarClicked(1);
    QVERIFY(d_->LogAddFon->isEnabled() && d_->RzColorComboBoxLogFon->isEnabled());
  }

  // The page rule holds for what a settings file puts into the dialog, before any click on a tab.
  void backgroundRuleAfterLoading_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<bool>("available");
    QTest::newRow("picture page") << 0 << false << false;
    QTest::newRow("text page") << 1 << false << true;
    QTest::newRow("text page, strip") << 1 << true << false;
  }
  void backgroundRuleAfterLoading() {
    QFETCH(int, page);
    QFETCH(bool, strip);
    QFETCH(bool, available);
    Click(d_->RzCheckBoxLogotip);
    emit d_->RzPageControl1->tabBarClicked(available ? 0 : 1);  // the opposite state first
    QCOMPARE(d_->LogAddFon->isEnabled(), !available);
    Options o;
    o.RzCheckBoxLogotip = true;
    o.LogoPage = page;
    o.RzCheckBoxLogoOutImage = strip;
    o.LogAddFon = true;
    gl_->SetOptions(o);
    QCOMPARE(d_->LogAddFon->isEnabled(), available);
    QCOMPARE(d_->RzColorComboBoxLogFon->isEnabled(), available);
  }

  // A character the settings file cannot hold is refused where it is typed or pasted, with a message naming
  // the field; the rest stays, and what would be saved is what the field shows.
  void unstorableCharacters_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("shown");
    QTest::newRow("star typed") << QStringLiteral("Иван ★ 2024") << false << QStringLiteral("Иван  2024");
    QTest::newRow("ideograph typed") << QStringLiteral("A漢") << false << QStringLiteral("A");
    QTest::newRow("star pasted") << QStringLiteral("Иван ★ 2024") << true << QString();
    QTest::newRow("emoji pasted") << QStringLiteral("Ravlo 😀") << true << QString();
    QTest::newRow("code page's own signs typed") << QStringLiteral("Ёлка № 5 — €") << false
                                                 << QStringLiteral("Ёлка № 5 — €");
    QTest::newRow("code page's own signs pasted") << QStringLiteral("«Ёж» ©") << true << QStringLiteral("«Ёж» ©");
  }
  void unstorableCharacters() {
    QFETCH(QString, input);
    QFETCH(bool, paste);
    QFETCH(QString, shown);
    TScriptedPrompts prompts;
    Click(d_->RzCheckBoxLogotip);
    QLineEdit* edit = d_->RzEditTextLogotipa;
    edit->clear();
    if (paste) {
      QGuiApplication::clipboard()->setText(input);
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
      Type(edit, input);
    }
    QCOMPARE(edit->text(), shown);
    const bool refused = shown != input;
    QCOMPARE(prompts.messages.size(), refused ? 1 : 0);
    if (refused) QVERIFY(prompts.messages.first().contains(QStringLiteral("«Текст»")));
    std::vector<std::string> unstorable;
    const Options o = gl_->GetOptions();
    EncodeSettings(o, &unstorable);
    QVERIFY(unstorable.empty());
    QCOMPARE(QString::fromStdString(o.RzEditTextLogotipa), shown);
  }

  // Unticking the master box with the preview open closes the preview and unticks "Предпросмотр".
  void masterClosesPreview() {
    TScriptedPrompts prompts;  // the chosen file is no picture: the preview says so
    QTemporaryDir dir;
    gl_->OpenPictureDialog1.Files = {WriteFile(dir, "a.jpg")};
    gl_->OpenPictureDialog1.FileName = gl_->OpenPictureDialog1.Files.first();
    Click(d_->RzCheckBoxLogotip);
    Click(d_->RzPreView);
    TFormPreview* preview = gl_->Dialogs().FormPreview;
    QVERIFY(preview->isVisible());
    QVERIFY(d_->RzPreView->isChecked());
    Click(d_->RzCheckBoxLogotip);
    QVERIFY(!preview->isVisible());
    QVERIFY(!d_->RzPreView->isChecked());
    // Closing the preview window itself unticks the box too.
    Click(d_->RzCheckBoxLogotip);
    Click(d_->RzPreView);
    QVERIFY(preview->isVisible());
    preview->close();
    QVERIFY(!d_->RzPreView->isChecked());
  }

  // The dialog shows what the options hold (the areas switched as the master box says) and gives them back, a custom background colour and a face the
  // font list does not name included.
  void optionsRoundTrip() {
    Options o;
    o.RzCheckBoxLogotip = true;
    o.LogoFile = "/tmp/logo.png";
    o.RzRadioButtonLogNL = false;
    o.RzRadioButtonLogCenter = true;
    o.RzTrackBarLogTransparent = 100;
    o.RzTrackBarLogRotate = 45;
    o.LogoPage = 0;
    o.RzEditTextLogotipa = "Ravlo";
    o.RzComboBoxFontSize = 15;
    o.RzFontComboBoxFont = "No Such Face";
    o.RzComboBoxStyle = 2;
    o.RzColorComboBoxColor = 3;
    o.RzRadioButtonNoSizeLogotip = false;
    o.RzRadioButtonSizeLogotip = true;
    o.RzEditSizeLogotip = "33";
    o.RzCheckBoxLogoOutImage = true;
    o.RzRadioButtonOutImageBottem = false;
    o.RzRadioButtonOutImageRight = true;
    o.LogAddFon = true;
    o.RzColorComboBoxLogFon = 0x123456;
    o.RzTrackBarLogX = 12;
    o.RzTrackBarLogY = 34;
    gl_->SetOptions(o);
    QCOMPARE(d_->RzLabelRotateLog->text(), QStringLiteral("45°"));
    QVERIFY(d_->RzPanel5->isEnabled());
    QVERIFY(gl_->GetOptions() == o);
    QCOMPARE(d_->RzColorComboBoxLogFon->currentText(), QStringLiteral("#563412"));
    // A standard colour selects its entry again.
    d_->RzColorComboBoxLogFon->SetColour(TColorList::EntryColour(16));
    QCOMPARE(d_->RzColorComboBoxLogFon->currentText(), QStringLiteral("Белый"));
  }
};

QTEST_MAIN(LogoDialogTest)
#include "LogoDialogTest.moc"
