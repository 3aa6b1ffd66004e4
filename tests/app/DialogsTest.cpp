// The option dialogs and the notices: key filters, close checks, ranges and labels, answers and links.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "AppTestKit.h"
#include "app/ControlBinder.h"
#include "app/FormAbaut.h"
#include "app/FormFormat.h"
#include "app/FormLogotip.h"
#include "app/FormName.h"
#include "app/FormSize.h"
#include "app/FormWarning.h"
#include "app/UiKit.h"
#include "logo/Logo.h"
#include "pipeline/ControlLists.h"

using namespace ravlo;
using namespace ravlo::test;

namespace {

// The three texts are compared whole with the recorded messages, so a new wording in a dialog must
// be made here too. They are not the full rule of the filters: the rows of keyFilters_data let a
// dot pass in fields that answer with kDigitsOnly.
const QString kDigitsOnly = QStringLiteral("В этом поле могу быть только цифры!");
const QString kNumberChars = QStringLiteral("В этом поле могу быть только цифры и _ -!");
const QString kWordChars = QStringLiteral("Имя файла не должно содержать: | \\ / * \" <>!");

}  // namespace

// Records the addresses handed to the desktop.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Kept in order of arrival; aboutLinks relies on that to tell the mail address at index 0 from
  // the site at index 1.
  QList<QUrl> urls;
 public slots:
  // QDesktopServices calls this by its name, given as the string "Open", so it must stay a slot
  // that takes a QUrl. A rename compiles without complaint and the addresses stop arriving here.
  void Open(const QUrl& url) { urls << url; }
};

// A colour chooser as the binder sees one: a widget with a colour value.
class TColourBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(uint colourValue MEMBER colour)
 public:
  using QWidget::QWidget;
  // MEMBER ties the property to this field without a change signal. A test can therefore set the
  // field directly, as binderKinds does, and the new value shows up only when someone reads the
  // property.
  uint colour = 0;
};

// Qt Test runs the private slots one after another and feeds a slot from its namesake ending in
// _data, once for each row. Around each such run init builds fresh windows and cleanup destroys
// them, so no row sees texts, pages or answers left by another. The tests reach dialogs and
// controls by object name, drive them with keys, clicks and setters, and then compare the widgets,
// the recorded messages or the result of GetOptions.
class DialogsTest : public QObject {
  Q_OBJECT

 private:
  // Owns the main window, and through it the dialogs that are found as its children. Raw pointers
  // to dialogs and controls are good only until cleanup, so none may be kept in a member from one
  // test to the next.
  std::unique_ptr<TFormGl> gl_;
  // Searches the whole tree below the main window and gives null for an unknown name. Most tests
  // use the result unchecked, so a renamed dialog shows up there as a crash; captionsAndSizes is
  // the one that reports it properly.
  QDialog* Dialog(const QString& name) { return gl_->findChild<QDialog*>(name); }

 private slots:
  void init() { gl_ = MakeWindows(); }
  // Destroys the windows at the end of the run instead of when init next assigns, so two sets of
  // windows never exist side by side.
  void cleanup() { gl_.reset(); }

  // The type of a column must be the type that QFETCH names in the test function, as Qt Test
  // checks it at run time and not at compile time. The same holds for the other _data functions.
  void captionsAndSizes_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("family");
    QTest::newRow("format") << "FormFormat" << "Формат файла" << QSize(392, 272) << "Arial";
    QTest::newRow("name") << "FormName" << "Имя файла при выводе" << QSize(295, 272) << "Arial";
    QTest::newRow("size") << "FormSize" << "Размер изображения" << QSize(318, 253) << "Arial";
    QTest::newRow("about") << "FormAbaut" << "О программе" << QSize(213, 125) << "Arial";
    QTest::newRow("warning") << "FormWarning" << "Ravlo v6.0" << QSize(254, 160) << "MS Sans Serif";
    QTest::newRow("warning-log") << "FormWarningLog" << "Размер логотипа" << QSize(254, 160) << "MS Sans Serif";
  }
  void captionsAndSizes() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(QString, family);
    QDialog* d = Dialog(window);
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), caption);
    // Size, minimum and maximum all equal to the same value is what makes the dialog fixed: 392 by
    // 272 for the format dialog, with no room to grow or shrink.
    QCOMPARE(d->size(), client);
    QCOMPARE(d->minimumSize(), client);
    QCOMPARE(d->maximumSize(), client);
    QCOMPARE(d->font().family(), family);
    // 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11. The size is compared in pixels so
    // that the result does not hang on the resolution of the screen the test runs on.
    QCOMPARE(d->font().pixelSize(), 11);  // 8 pt at 96 dpi
    // Only the About box has a close box; no dialog can be maximised.
    QCOMPARE(bool(d->windowFlags() & Qt::WindowCloseButtonHint), window == "FormAbaut");
    QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
  }

  // Every dialog opens centred over the main window, the first time as later, also after the main window moved.
  void centredOverMainWindow() {
    gl_->move(40, 30);
    gl_->show();
    // The frame geometry is dependable only once the window is really on screen, so both windows
    // are waited for before their centres are compared.
    QVERIFY(QTest::qWaitForWindowExposed(gl_.get()));
    for (const char* name : {"FormFormat", "FormName", "FormSize", "FormAbaut", "FormWarning", "FormWarningLog"}) {
      QDialog* d = Dialog(name);
      // The first two places are the same on purpose: the first showing of a dialog and a repeated
      // one must land alike. The third moves the main window, so a position remembered from before
      // would be about 260 by 170 pixels off.
      for (const QPoint at : {QPoint(40, 30), QPoint(40, 30), QPoint(300, 200)}) {
        gl_->move(at);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // QRect::center works in whole pixels and rounds, so an odd and an even size cannot be
        // centred exactly. The check below grants one pixel in one direction only, since
        // manhattanLength adds both distances.
        const QPoint off = d->frameGeometry().center() - gl_->frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 1, qPrintable(QStringLiteral("%1 off by %2, %3").arg(name).arg(off.x()).arg(off.y())));
        // The dialog must be hidden again, as the next show has to place it anew; on a visible
        // dialog show would do nothing.
        d->hide();
      }
    }
  }

  // Typing into the number and word fields: accepted characters land; a refused one shows the field's
  // message and erases the whole text.
  void keyFilters_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("letter in size") << "FormSize" << "RzEditPix" << "2" << "a" << "" << kDigitsOnly;
    QTest::newRow("digits and dot in size") << "FormSize" << "RzEditWith" << "" << "1.5" << "1.5" << "";
    QTest::newRow("minus in size") << "FormSize" << "RzEditProc" << "2" << "-" << "" << kDigitsOnly;
    // The length limit is no refusal: the field takes 1, 2 and 3, drops 4 and 5 silently and keeps
    // its text. A refused character would have emptied it and shown the message.
    QTest::newRow("size field length") << "FormSize" << "RzEditProc" << "" << "12345" << "123" << "";
    QTest::newRow("minus five as start") << "FormName" << "RzEditStartCifry" << "" << "-5" << "-5" << "";
    QTest::newRow("underscore as start") << "FormName" << "RzEditStartCyfryCherez" << "1" << "_" << "1_" << "";
    QTest::newRow("letter as start") << "FormName" << "RzEditStartCifry" << "12" << "x" << "" << kNumberChars;
    QTest::newRow("space as start") << "FormName" << "RzEditStartCifry" << "12" << " " << "" << kNumberChars;
    QTest::newRow("minus as step") << "FormName" << "RzEditCherez" << "" << "-" << "" << kDigitsOnly;
    QTest::newRow("dot as step") << "FormName" << "RzEditCherez" << "" << "." << "." << "";
    QTest::newRow("Latin, Cyrillic, _ - .") << "FormName" << "RzEditAddWord" << "" << "Abz_Ая-яЖ.9" << "Abz_Ая-яЖ.9" << "";
    QTest::newRow("space in word") << "FormName" << "RzEditAddWord" << "photo" << " " << "" << kWordChars;
    // Ё and ё stand outside the unbroken run from А to я in Unicode, so a filter that tests this
    // range refuses them, although they are Russian letters. This row and the next pin that down.
    QTest::newRow("capital Yo") << "FormName" << "RzEditAddWordAndCifru" << "ab" << "Ё" << "" << kWordChars;
    QTest::newRow("small yo") << "FormName" << "RzEditAddWord" << "ab" << "ё" << "" << kWordChars;
    QTest::newRow("star") << "FormName" << "RzEditAddWord" << "ab" << "*" << "" << kWordChars;
    QTest::newRow("euro sign (in the code page)") << "FormName" << "RzEditAddWord" << "ab" << "€" << "" << kWordChars;
    QTest::newRow("outside the code page") << "FormName" << "RzEditAddWord" << "ab" << "日" << "" << kWordChars;
  }
  void keyFilters() {
    QFETCH(QString, window);
    QFETCH(QString, edit);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(QString, message);
    TScriptedPrompts prompts;
    auto* e = Dialog(window)->findChild<QLineEdit*>(edit);
    QVERIFY(e);
    // setText puts the starting text in without key presses and leaves the cursor at its end, so
    // what is typed follows it: "1" and then "_" gives "1_".
    e->setText(before);
    Type(e, typed);
    QCOMPARE(e->text(), after);
    // Comparing the whole list also proves that a refusal gives exactly one message and that
    // accepted typing gives none.
    QCOMPARE(prompts.messages, message.isEmpty() ? QStringList() : QStringList{message});
  }

  // Control codes: only backspace passes; Enter, Escape and the clipboard's control codes are refused. The
  // clipboard keys that send no character pass, and what Shift+Insert pastes is judged as if typed.
  void controlKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("refused");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "7" << "2" << false;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << none << "7" << "25" << false;
    QTest::newRow("delete (at the start)") << int(Qt::Key_Delete) << none << "7" << "5" << false;
    QTest::newRow("enter") << int(Qt::Key_Return) << none << "7" << "" << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << "7" << "" << true;
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << "7" << "" << true;
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << "7" << "" << true;
    QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << "7" << "" << true;
    QTest::newRow("ctrl+insert copies") << int(Qt::Key_Insert) << ctrl << "7" << "25" << false;
    QTest::newRow("shift+delete cuts") << int(Qt::Key_Delete) << shift << "7" << "" << false;
    QTest::newRow("shift+insert pastes digits") << int(Qt::Key_Insert) << shift << "7." << "257." << false;
    QTest::newRow("shift+insert, a letter") << int(Qt::Key_Insert) << shift << "7a" << "" << true;
  }
  void controlKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    QFETCH(bool, refused);
    TScriptedPrompts prompts;
    // The clipboard is filled for the rows that do not paste as well. If Ctrl+V were let through,
    // the field would read "257" instead of being emptied, so the row can tell the two apart.
    QGuiApplication::clipboard()->setText(clipboard);
    QDialog* size = Dialog("FormSize");
    size->show();
    auto* e = Child<QLineEdit>(size, "RzEditPix");
    e->setText(QStringLiteral("25"));
    e->setFocus();
    // Delete removes what lies after the cursor, so at the end of the text it would change nothing
    // and the row would prove little. With Shift it cuts the selection, which therefore has to
    // exist first.
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) e->setCursorPosition(0);
    if (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier) e->selectAll();
    QTest::keyClick(e, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(e->text(), after);
    QCOMPARE(prompts.messages, refused ? QStringList{kDigitsOnly} : QStringList());
    QVERIFY(size->isVisible());  // Escape in the field does not leave the dialog
  }

  // The edit's menu pastes through the filter too.
  void menuPasteFiltered() {
    TScriptedPrompts prompts;
    QDialog* name = Dialog("FormName");
    name->show();
    auto* e = Child<QLineEdit>(name, "RzEditAddWord");
    // The order matters: the good text comes first and must add no message, the one with a space
    // comes second and must be refused. One message and an empty field at the end then account for
    // both.
    for (const QString& pasted : {QStringLiteral("_фото"), QStringLiteral("a b")}) {
      e->setText(QStringLiteral("ab"));
      QGuiApplication::clipboard()->setText(pasted);
      // The timer is set before the menu is asked for. Nothing after sendEvent runs the event loop
      // before the results are compared, so the action has to be triggered while the menu is open
      // inside that call.
      QTimer::singleShot(50, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
          for (QAction* a : menu->actions())
            if (a->text().startsWith(QLineEdit::tr("&Paste"))) a->trigger();
        // The popup is looked up again because triggering the action may already have closed the
        // menu, which would leave the earlier pointer useless. Closing what is still open lets the
        // menu's event loop end.
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
      });
      // The event carries the point twice, in the field's own coordinates and in those of the
      // screen, as the menu is placed by the second.
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(e, &event);
    }
    QCOMPARE(prompts.messages, QStringList{kWordChars});
    QCOMPARE(e->text(), QString());
  }

  // "Закрыть" checks only the chosen rule's fields, on whole texts.
  void closeChecks_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("texts");  // edit=text pairs
    QTest::addColumn<bool>("closes");
    const QString emptyName = QStringLiteral("Поле не должно быть пустым!");
    QTest::newRow("pix 0000") << "FormSize" << "RzChSizePix" << QStringList{"RzEditPix=0000"} << false;
    QTest::newRow("pix empty") << "FormSize" << "RzChSizePix" << QStringList{"RzEditPix="} << false;
    // The check looks at the text and not at its value: a text made of zeros alone or an empty one
    // is refused, while "0.0" and "." hold another character and let the dialog close.
    QTest::newRow("pix 0.0") << "FormSize" << "RzChSizePix" << QStringList{"RzEditPix=0.0"} << true;
    QTest::newRow("pix lone dot") << "FormSize" << "RzChSizePix" << QStringList{"RzEditPix=."} << true;
    QTest::newRow("percent, pix empty") << "FormSize" << "RzChSizeProc" << QStringList{"RzEditPix="} << true;
    QTest::newRow("percent 000") << "FormSize" << "RzChSizeProc" << QStringList{"RzEditProc=000"} << false;
    QTest::newRow("cm 00") << "FormSize" << "RzChSizeSm" << QStringList{"RzEditSm=00"} << false;
    QTest::newRow("mm 0000") << "FormSize" << "RzChSizeMm" << QStringList{"RzEditMm=0000"} << false;
    QTest::newRow("custom height 0") << "FormSize" << "RzChSizePol" << QStringList{"RzEditHight=0"} << false;
    QTest::newRow("custom width empty") << "FormSize" << "RzChSizePol" << QStringList{"RzEditWith="} << false;
    QTest::newRow("custom 640x480") << "FormSize" << "RzChSizePol"
                                    << QStringList{"RzEditWith=640", "RzEditHight=480"} << true;
    QTest::newRow("no resize, all empty") << "FormSize" << "RzNoChSize"
                                          << QStringList{"RzEditPix=", "RzEditProc=", "RzEditWith="} << true;
    QTest::newRow("start number empty") << "FormName" << "RzWithCifry" << QStringList{"RzEditStartCifry="} << false;
    QTest::newRow("stepped, step empty") << "FormName" << "RzWithCifryCherez"
                                         << QStringList{"RzEditStartCyfryCherez=5", "RzEditCherez="} << false;
    QTest::newRow("stepped, start empty") << "FormName" << "RzWithCifryCherez"
                                          << QStringList{"RzEditStartCyfryCherez=", "RzEditCherez=2"} << false;
    QTest::newRow("stepped 5 by 2") << "FormName" << "RzWithCifryCherez"
                                    << QStringList{"RzEditStartCyfryCherez=5", "RzEditCherez=2"} << true;
    QTest::newRow("word empty") << "FormName" << "RzAddWord" << QStringList{"RzEditAddWord="} << false;
    QTest::newRow("word and number empty") << "FormName" << "RzChWordAddNumber"
                                           << QStringList{"RzEditAddWordAndCifru="} << false;
    // Guards against a check that looks at fields of rules not chosen: the two emptied fields
    // belong to other rules, and the dialog must still close.
    QTest::newRow("numbering, fields empty") << "FormName" << "RzChPorNumber"
                                             << QStringList{"RzEditStartCifry=", "RzEditAddWord="} << true;
  }
  void closeChecks() {
    QFETCH(QString, window);
    QFETCH(QString, rule);
    QFETCH(QStringList, texts);
    QFETCH(bool, closes);
    TScriptedPrompts prompts;
    QDialog* d = Dialog(window);
    Child<QRadioButton>(d, rule.toLatin1())->setChecked(true);
    for (const QString& pair : texts) {
      // split keeps empty parts, so "RzEditPix=" gives the name and an empty text, and kv[1]
      // exists for the rows that clear a field. A pair without the equals sign would have no
      // kv[1].
      const QStringList kv = pair.split(QLatin1Char('='));
      Child<QLineEdit>(d, kv[0].toLatin1())->setText(kv[1]);
    }
    const QString message = window == "FormSize" ? QStringLiteral("Это поле не должно быть пустым или равно нулю!")
                                                 : QStringLiteral("Поле не должно быть пустым!");
    // Both ways run on the same dialog without setting the texts again, so the second pass also
    // shows that a refused closing leaves them as they were. The messages are cleared first, or
    // those of the first pass would count twice.
    for (bool escape : {false, true}) {  // the button, and Escape, which leaves the dialog the same way
      prompts.messages.clear();
      d->show();
      if (escape) {
        // The key goes to the dialog itself. Sent to one of the fields it would meet the key
        // filter, which refuses Escape with its own message and keeps the dialog open, as
        // controlKeys shows.
        QTest::keyClick(d, Qt::Key_Escape);
      } else {
        Child<QPushButton>(d, "RzClose")->click();
      }
      QCOMPARE(d->isVisible(), !closes);
      QCOMPARE(prompts.messages, closes ? QStringList() : QStringList{message});
    }
  }

  void formatDialog() {
    TScriptedPrompts prompts;
    QDialog* d = Dialog("FormFormat");
    auto* pages = Child<QTabWidget>(d, "RzPageControl1");
    QCOMPARE(pages->count(), 12);
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
    QCOMPARE(tabs, (QStringList{"JPG", "BMP", "PNG", "TGA", "ICO", "GIF", "PCX", "TIF", "EMF", "JPEG2000", "WEBP",
                                "AVIF"}));
    QCOMPARE(pages->currentIndex(), 0);
    // The page area has a fixed size too, so a further tab or a longer caption does not widen it;
    // the checks that follow tell whether the tabs still fit.
    QCOMPARE(pages->size(), QSize(390, 120));
    // Every page's tab in view at the dialog's fixed size, caption whole, no scroll arrows.
    d->show();
    QTabBar* bar = pages->tabBar();
    QVERIFY(pages->rect().contains(bar->geometry()));
    for (int i = 0; i < bar->count(); ++i) {
      const QRect tab = bar->tabRect(i);
      QVERIFY2(bar->rect().contains(tab), qPrintable(bar->tabText(i)));
      // The tab must be wider than its caption by at least 6 pixels. Without that margin a caption
      // could touch the edges or be cut short while the tab itself still lies inside the bar.
      QVERIFY(tab.width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 6);
    }
    // This says something only while the dialog is shown, since isVisible is false for any child
    // of a hidden window.
    for (QWidget* arrow : bar->findChildren<QToolButton*>()) QVERIFY(!arrow->isVisible());
    d->hide();

    // Sliders: ranges and the labels that follow them.
    struct Slider { const char* slider; const char* label; int min, max, start; int offset; };
    for (const Slider& s : {Slider{"RzTrackBarJPG", "RzLabelJPG", 1, 100, 75, 0},
                            Slider{"RzTrackBarPNG", "RzLabelPNG", 0, 9, 5, 0},
                            Slider{"RzChet", "RzLabel22", 1, 41, 1, -1},
                            Slider{"RzTrackBarWEBP", "RzLabelWEBP", 1, 100, 75, 0},
                            Slider{"RzTrackBarAVIF", "RzLabelAVIF", 1, 100, 60, 0},
                            Slider{"RzTrackBarAVIFSpeed", "RzLabelAVIFSpeed", 0, 10, 6, 0}}) {
      auto* slider = Child<QSlider>(d, s.slider);
      auto* label = Child<QLabel>(d, s.label);
      QCOMPARE(slider->value(), s.start);
      QCOMPARE(label->text(), QString::number(s.start + s.offset));
      // Setting a value 5 beyond the end proves the range itself: RzTrackBarJPG is given 105 and
      // must stop at 100, then -4 and must stop at 1. The label has to show the limited value, not
      // the one asked for.
      slider->setValue(s.max + 5);
      QCOMPARE(slider->value(), s.max);
      QCOMPARE(label->text(), QString::number(s.max + s.offset));
      slider->setValue(s.min - 5);
      QCOMPARE(label->text(), QString::number(s.min + s.offset));
    }
    QCOMPARE(Child<QLabel>(d, "RzLabel22")->text(), QStringLiteral("0"));
    QCOMPARE(Child<QSlider>(d, "RzChet")->focusPolicy(), Qt::NoFocus);

    // Lists: entries, defaults, and the filter list's designed state.
    auto* dither = Child<QComboBox>(d, "RzComboBoxGIFDither");
    QCOMPARE(dither->count(), 7);
    QCOMPARE(dither->currentText(), QStringLiteral("Burkes"));
    QCOMPARE(Child<QComboBox>(d, "RzComboBoxGIFCompr")->currentText(), QStringLiteral("LZW"));
    QCOMPARE(Child<QComboBox>(d, "RzComboBoxGIFReduction")->currentText(),
             QStringLiteral("Оптимизированная Windows (256 цветов)"));
    QVERIFY(!dither->isEditable());
    auto* filter = Child<QComboBox>(d, "RzComboBoxFilter");
    QCOMPARE(filter->count(), 8);
    // No entry is chosen and yet the field shows a text. That is possible only because the list is
    // editable; a plain list at index -1 would show nothing.
    QCOMPARE(filter->currentIndex(), -1);
    QCOMPARE(filter->currentText(), QStringLiteral("Без фильтра"));
    QVERIFY(filter->isEditable());
    QVERIFY(Child<QRadioButton>(d, "RzRadioButtonBMP24bits")->isChecked());
    QVERIFY(Child<QRadioButton>(d, "RzRadioButtonTGA24bit")->isChecked());
    QVERIFY(Child<QCheckBox>(d, "RzCheckBoxTGARLE")->isChecked());
    QVERIFY(Child<QRadioButton>(d, "RzRadioButton256Colors")->isChecked());
    QVERIFY(!Child<QCheckBox>(d, "RzCheckBoxWEBPLossless")->isChecked());
    // "Метаданные:": its items, "сохранять все" by default, open only on the pages of formats that carry
    // metadata.
    auto* metadata = Child<QComboBox>(d, "RzComboBoxMetadata");
    QStringList items;
    for (int i = 0; i < metadata->count(); ++i) items << metadata->itemText(i);
    QCOMPARE(items, (QStringList{"сохранять все", "все, кроме GPS", "не сохранять"}));
    QCOMPARE(metadata->currentIndex(), 0);
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QCOMPARE(metadata->isEnabled(), page == kPageJpg || page == kPagePng || page == kPageTif ||
                                          page == kPageWebp || page == kPageAvif);
    }
    // Back to the first page, so that the later turn to the GIF page is a real change and the
    // format read from the options can come from nowhere else.
    pages->setCurrentIndex(0);

    // Leaving on the GIF page makes GIF the output format; closing never asks anything.
    d->show();
    pages->setCurrentIndex(kPageGif);
    Child<QPushButton>(d, "RzClose")->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(gl_->GetOptions().FormatPage, int(kPageGif));
    d->show();
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    QVERIFY(prompts.messages.isEmpty());
  }

  // Every list shows its longest entry whole, in the field and in the drop-down.
  void listsShowEntriesWhole() {
    QDialog* d = Dialog("FormFormat");
    d->show();
    // Takes in the lists on pages that are not in front as well, since findChildren goes by the
    // widget tree and not by what is visible.
    for (QComboBox* c : d->findChildren<QComboBox*>()) {
      QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->objectName()));
      // The drop-down gets its real width only when it opens, so its viewport is measured after
      // showPopup.
      c->showPopup();
      QAbstractItemView* view = c->view();
      for (int i = 0; i < c->count(); ++i) {
        const int text = view->fontMetrics().horizontalAdvance(c->itemText(i)) + 8;
        // Two measures are compared and the larger counts: the text width in the view's own font
        // plus 8 pixels, and the width the view asks for the row, which also covers whatever it
        // draws around the text.
        const int needed = std::max(text, view->sizeHintForIndex(c->model()->index(i, 0)).width());
        QVERIFY2(view->viewport()->width() >= needed, qPrintable(c->itemText(i)));
      }
      c->hidePopup();
    }
  }

  // The filter list can be typed in: a text that names an entry chooses it, any other leaves none chosen,
  // which resizes as "Без фильтра"; the field keeps what was typed.
  void filterListTyped_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::newRow("unknown text after Lanczos") << 5 << "Lanczos" << -1;
    QTest::newRow("an entry's text") << -1 << "Mitchell Filter" << 6;
    // The letter case does not matter for finding the entry, but the field must still show "bell
    // filter" as typed and not the entry's own spelling.
    QTest::newRow("any letter case") << 0 << "bell filter" << 3;
    // Typing the words chooses the real entry at index 7, whereas the designed state shows the
    // same words at index -1.
    QTest::newRow("no filter by name") << 2 << "Без фильтра" << 7;
    QTest::newRow("emptied") << 4 << "" << -1;
  }
  void filterListTyped() {
    QFETCH(int, before);
    QFETCH(QString, typed);
    QFETCH(int, index);
    QDialog* d = Dialog("FormFormat");
    d->show();
    auto* filter = Child<QComboBox>(d, "RzComboBoxFilter");
    filter->setCurrentIndex(before);
    QLineEdit* edit = filter->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text would send no key at all and leave the old entry standing, so the
    // selected text is deleted with a key press instead.
    if (typed.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      Type(edit, typed);
    }
    QCOMPARE(filter->currentText(), typed);
    QCOMPARE(filter->currentIndex(), index);
    // The options must follow the index, not the text: an unknown text goes out as -1, while the
    // field still shows it.
    QCOMPARE(gl_->GetOptions().RzComboBoxFilter, index);
  }

  // Every control of the windows that have their widgets is bound to a widget of its kind (a misspelt name
  // would leave the widget deaf to the options), and the lists and pages hold the entries the table allows.
  void tableAndWidgetsAgree() {
    for (const char* window : {"FormFormat", "FormName", "FormSize", "FormWarning", "FormWarningLog"}) {
      TControlBinder* controls = TControlBinder::Of(Dialog(window));
      QVERIFY(controls);
      QStringList held;
      // Held gives the table's controls for which the binder has no widget of the right kind. All
      // the names are gathered before the check, so one failure lists every misfit of the window
      // at once.
      for (const ControlBinding* c : controls->Held()) held << QString::fromLatin1(c->name);
      QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(window, held.join(QLatin1Char(' ')))));
    }
    for (const ControlBinding& c : ControlTable()) {
      QDialog* d = Dialog(QString::fromLatin1(c.dialog));
      // Windows that do not exist, or that still have held controls, are passed over, as their
      // widgets cannot be counted on. The windows named above cannot slip through here, because
      // the first loop has already failed if they hold anything.
      if (!d || !TControlBinder::Of(d)->Held().empty()) continue;
      QWidget* w = d->findChild<QWidget*>(QString::fromLatin1(c.name));
      // The table's max is the highest index, counted from 0, so a list must have one entry more:
      // the filter list with its 8 entries needs a max of 7. A new entry in a dialog therefore
      // needs its table row changed as well.
      if (auto* list = qobject_cast<QComboBox*>(w)) QCOMPARE(list->count(), c.max + 1);
      if (auto* pages = qobject_cast<QTabWidget*>(w)) QCOMPARE(pages->count(), c.max + 1);
    }
  }

  // The lists that ravlo-batch names too show the items of their tables (pipeline/ControlLists.h and the
  // colour list of logo/Logo.h), in order, and nothing else; the logo positions' buttons are the table's.
  void listsShowTheirTables_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("controls");  // one list box, or the radio buttons of a group
    QTest::addColumn<QStringList>("texts");
    // The lambda is generic because the item tables are of different types; a table has only to
    // offer a UTF-8 member called text.
    auto texts = [](const auto& items) {
      QStringList t;
      for (const auto& item : items) t << QString::fromUtf8(item.text);
      return t;
    };
    QStringList filters;
    for (int i = 0; i < static_cast<int>(std::size(kFilterItems)); ++i) filters << QString::fromUtf8(FilterItemText(i));
    QStringList positions;
    // For the logo positions the item's value doubles as the object name of the radio button, and
    // its text is the button's label. Renaming a button in the dialog thus breaks the match with
    // the table.
    for (const auto& item : kLogoPositionItems) positions << QString::fromLatin1(item.value);
    QTest::newRow("filters") << "FormFormat" << QStringList{"RzComboBoxFilter"} << filters;
    QTest::newRow("dithers") << "FormFormat" << QStringList{"RzComboBoxGIFDither"} << texts(kGifDitherItems);
    QTest::newRow("palettes") << "FormFormat" << QStringList{"RzComboBoxGIFReduction"} << texts(kGifPaletteItems);
    QTest::newRow("compression") << "FormFormat" << QStringList{"RzComboBoxGIFCompr"} << texts(kGifCompressionItems);
    QTest::newRow("font colours") << "FormLogotip" << QStringList{"RzColorComboBoxColor"} << texts(kLogoListColourItems);
    // The background list has one entry more than the table, and it must come last, so that the
    // indexes of the table's colours are the same in both lists.
    QTest::newRow("background colours") << "FormLogotip" << QStringList{"RzColorComboBoxLogFon"}
                                        << texts(kLogoListColourItems) + QStringList{"Другой..."};
    QTest::newRow("logo positions") << "FormLogotip" << positions << texts(kLogoPositionItems);
  }
  void listsShowTheirTables() {
    QFETCH(QString, window);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, texts);
    QWidget* d = gl_->findChild<QDialog*>(window);
    QVERIFY(d);
    QStringList shown;
    // A single name that belongs to a list box is read as a list. Otherwise the names are taken as
    // radio buttons and their labels gathered in the order given, which makes both cases
    // comparable with one list of texts.
    if (auto* list = controls.size() == 1 ? d->findChild<QComboBox*>(controls[0]) : nullptr) {
      for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    } else {
      for (const QString& name : controls) shown << Child<QRadioButton>(d, qPrintable(name))->text();
    }
    QCOMPARE(shown, texts);
  }

  // The binder on a window that has only some of its controls: the widgets get their ranges and designed
  // values and follow Load and Store; the controls without a widget keep their values in the binder.
  void binderKinds() {
    QDialog form;
    // The binder picks its part of the control table by the window's object name, and it looks for
    // the widgets when it is made. So the name and all the widgets have to be there before the
    // TControlBinder is created below.
    form.setObjectName(QStringLiteral("FormLogotip"));
    auto* pages = Place<QTabWidget>(&form, "RzPageControl1", QRect());
    pages->addTab(new QWidget, QStringLiteral("Рисунок"));
    pages->addTab(new QWidget, QStringLiteral("Текст"));
    auto* rotate = Place<QSlider>(&form, "RzTrackBarLogRotate", QRect());
    auto* font = Place<QComboBox>(&form, "RzFontComboBoxFont", QRect());
    font->setEditable(true);
    font->addItems({QStringLiteral("Arial"), QStringLiteral("Courier New")});
    auto* background = Place<TColourBox>(&form, "RzColorComboBoxLogFon", QRect());
    auto* frame = Place<QCheckBox>(&form, "LogAddFon", QRect());
    // The name fits an edit in the table but the widget is a button. The binder must leave it
    // alone, so its text stays empty, and must carry the option's value itself, as it does for a
    // control that is absent.
    auto* text = Place<QPushButton>(&form, "RzEditTextLogotipa", QRect());  // not an edit: held
    auto* controls = new TControlBinder(&form);
    QCOMPARE(TControlBinder::Of(&form), controls);

    // A tab widget starts on its first page, and a slider runs from 0 to 99 by default. Page 1 and
    // the limit of 360 can therefore only come from the binder's table.
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(QPair(rotate->minimum(), rotate->maximum()), QPair(0, 360));
    QCOMPARE(font->currentText(), QStringLiteral("Arial"));
    QVERIFY(!frame->isChecked());
    QVERIFY(text->text().isEmpty());

    Options o;
    // The values mix controls that have a widget here, such as the rotation of 90, with ones that
    // have none, such as RzTrackBarLogX at 7. They differ from the defaults where it matters, so a
    // value lost on the way shows.
    o.LogoFile = "/tmp/logo.emf"; o.LogoPage = 0; o.RzTrackBarLogRotate = 90; o.RzTrackBarLogX = 7;
    o.RzFontComboBoxFont = "Courier New"; o.RzColorComboBoxLogFon = 0x00C0FFEE; o.LogAddFon = true;
    o.RzEditTextLogotipa = "Логотип"; o.RzRadioButtonLogNL = false; o.RzRadioButtonLogCenter = true;
    controls->Load(o);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(rotate->value(), 90);
    QCOMPARE(font->currentIndex(), 1);
    QCOMPARE(background->colour, 0x00C0FFEEu);
    QVERIFY(frame->isChecked());
    Options back;
    controls->Store(back);
    // Since back started from the defaults, equality as a whole means that Store wrote out the
    // bound values and the held ones alike.
    QVERIFY(back == o);

    // What the user changes goes out.
    font->setEditText(QStringLiteral("Liberation Serif"));
    // Set without any signal, so Store has to read the widget at the moment it is called; a value
    // cached by the binder at Load would still be 0x00C0FFEE.
    background->colour = 0x000000FF;
    controls->Store(back);
    QCOMPARE(back.RzFontComboBoxFont, std::string("Liberation Serif"));
    QCOMPARE(back.RzColorComboBoxLogFon, 0x000000FFu);
  }

  void nameAndSizeDefaults() {
    // Read before a dialog is shown or touched, so it holds what the widgets were given at the
    // start. A default changed in Options but not in the designed values, or the other way round,
    // fails the comparison below.
    const Options o = gl_->GetOptions();
    const Options designed;
    QCOMPARE(o.RzAddTrumb, true);
    QCOMPARE(o.RzChSizePix, true);
    QVERIFY(o == designed);  // every dialog starts in its designed state
    QCOMPARE(Child<QLineEdit>(Dialog("FormName"), "RzEditStartCifry")->maxLength(), 15);
    QCOMPARE(Child<QLineEdit>(Dialog("FormName"), "RzEditCherez")->maxLength(), 2);
    QCOMPARE(Child<QLineEdit>(Dialog("FormName"), "RzEditAddWord")->maxLength(), 250);
    QCOMPARE(Child<QLineEdit>(Dialog("FormSize"), "RzEditMm")->maxLength(), 4);
  }

  // The overwrite question: "Да" and "Нет" answer; closing in another way keeps the last answer.
  void replaceQuestion() {
    auto* w = static_cast<TFormWarning*>(Dialog("FormWarning"));
    QCOMPARE(w->ReplaceAnswer, false);
    QCOMPARE(Child<QLabel>(w, "Label1")->text(), QStringLiteral("\nФайл с таким именем существует!\n\nЗаменить?"));
    QCOMPARE(Child<QLabel>(w, "Label1")->font().pixelSize(), 13);
    QCOMPARE(w->RzCheckBoxWarning->text(), QStringLiteral("Больше не спрашивать до конца процесса"));
    w->show();
    Child<QPushButton>(w, "RzBitBtnYes")->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->ReplaceAnswer, true);
    w->show();
    // Escape is tried after "Да" and not at the start. The answer begins as false, so only a true
    // that survives shows that closing keeps the last answer and does not fall back to "Нет".
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->ReplaceAnswer, true);
    w->show();
    Child<QPushButton>(w, "RzBitBtnNo")->click();
    QCOMPARE(w->ReplaceAnswer, false);

    auto* log = static_cast<TFormWarningLog*>(Dialog("FormWarningLog"));
    QCOMPARE(Child<QLabel>(log, "Label1")->text(), QStringLiteral("\nРазмер логотипа превышает\n\n размер изображения!"));
    log->show();
    Child<QPushButton>(log, "RzClose")->click();
    QVERIFY(!log->isVisible());
  }

  void aboutLinks() {
    TUrlRecorder recorder;
    // While a handler is set for a scheme, QDesktopServices gives it the address instead of
    // passing it to the system, so the clicks below open neither a mail program nor a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    QDialog* about = Dialog("FormAbaut");
    about->show();
    QCOMPARE(Child<QLabel>(about, "Label1")->text(), QStringLiteral("Ravlo v6.0"));
    QVERIFY(Child<QLabel>(about, "Label2")->text().startsWith(QStringLiteral("Автор программы: ")));
    auto* mail = Child<QLabel>(about, "RzURLLabel1");
    auto* site = Child<QLabel>(about, "RzURLLabel2");
    QVERIFY(mail->text().startsWith(QStringLiteral("email: ")));
    QVERIFY(site->text().startsWith(QStringLiteral("Сайт программы: ")));
    QVERIFY(mail->font().underline());
    QTest::mouseClick(mail, Qt::LeftButton);
    QTest::mouseClick(site, Qt::LeftButton);
    // The handlers come off before the recorded addresses are checked, because a failed check
    // leaves the function at once and takes the local recorder with it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls[0].scheme(), QStringLiteral("mailto"));
    // The label's prefix "email: " is 7 characters long, so mid(7) is the bare address, which must
    // be the very one the link opens.
    QCOMPARE(recorder.urls[0].path(), mail->text().mid(7));
    // Fully decoded, the blank in the subject compares as a blank, whether the link writes it as
    // %20 or not.
    QCOMPARE(recorder.urls[0].query(QUrl::FullyDecoded), QStringLiteral("subject=Ravlo v6.0"));
    QCOMPARE(recorder.urls[1].scheme(), QStringLiteral("https"));
    // The label must end with the host name, so the address shown and the address opened cannot
    // drift apart.
    QVERIFY(site->text().endsWith(recorder.urls[1].host()));
    Child<QPushButton>(about, "RzClose")->click();
    QVERIFY(!about->isVisible());
  }
};

// Makes the application object and runs the slots. The .moc file has to be included after it
// because the classes with Q_OBJECT are defined in this source file and not in a header; without
// it their meta-object code would be missing at link time.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
