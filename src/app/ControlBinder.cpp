/*
 * Moves option values between the widgets of one window and an Options object, driven by the
 * control table. The constructor pairs the table rows of its dialog with widgets, and Load and
 * Store then walk those pairs in opposite directions. The widget kind is checked once, in
 * WidgetFor, and the static casts in Load and Store rely on that check. A row without a fitting
 * widget goes through held_ instead, so Load has to run before Store for such a value to survive.
 */
#include "app/ControlBinder.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVariant>
#include <cstring>
#include <variant>

#include "app/UiKit.h"

namespace ravlo {

namespace {

using K = ControlKind;

const char* const kColourProperty = "colourValue";

// The widget of a control if it has the control's kind.
QWidget* WidgetFor(QWidget* form, const ControlBinding& c) {
  QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
  if (!w) return nullptr;
  switch (c.kind) {
    case K::Check: {
      auto* b = qobject_cast<QAbstractButton*>(w);
      // A radio button is a checkable QAbstractButton too, so it is ruled out by name here; it
      // belongs to the Radio kind.
      return b && b->isCheckable() && !qobject_cast<QRadioButton*>(w) ? w : nullptr;
    }
    case K::Radio: return qobject_cast<QRadioButton*>(w) ? w : nullptr;
    case K::Slider: return qobject_cast<QAbstractSlider*>(w) ? w : nullptr;
    case K::List: return qobject_cast<QComboBox*>(w) ? w : nullptr;
    case K::Page: return qobject_cast<QTabWidget*>(w) ? w : nullptr;
    case K::Text: return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ? w : nullptr;
    case K::Colour: return w->metaObject()->indexOfProperty(kColourProperty) >= 0 ? w : nullptr;
  }
  return nullptr;
}

template <class T>
const T& Field(const Options& o, const ControlBinding& c) {
  // The field is a variant of member pointers. The type asked for must be the one the row holds,
  // or std::get throws std::bad_variant_access; a Slider row, for example, needs an int field.
  return o.*std::get<T Options::*>(c.field);
}
template <class T>
T& Field(Options& o, const ControlBinding& c) {
  return o.*std::get<T Options::*>(c.field);
}

}  // namespace

TControlBinder::TControlBinder(QWidget* form) : QObject(form) {
  setObjectName(QStringLiteral("ControlBinder"));
  const QByteArray dialog = form->objectName().toLatin1();
  for (const ControlBinding& c : ControlTable()) {
    if (std::strcmp(c.dialog, dialog.constData()) != 0) continue;
    QWidget* w = WidgetFor(form, c);
    // The range has to be set before Load gives the slider its value, because setValue clamps to
    // the range in force. With Qt's default range of 0 to 99, a value of 150 would end up as 99.
    if (c.kind == K::Slider && w) static_cast<QAbstractSlider*>(w)->setRange(c.min, c.max);
    controls_.push_back({&c, w});
  }
  // This also fills held_ for rows without a widget. Nothing can be connected to Loaded yet, so a
  // window that shows derived values must refresh them itself after creating the binder.
  Load(Options());
}

TControlBinder* TControlBinder::Of(const QWidget* form) {
  // The search stops at direct children, so a binder that belongs to a nested form is not returned
  // for the outer window.
  return form ? form->findChild<TControlBinder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TControlBinder::Load(const Options& o) {
  for (const Bound& b : controls_) {
    const ControlBinding& c = *b.control;
    if (!b.widget) {
      // The visitor applies the same member pointer to both objects, so one line copies a field of
      // whatever type the row names.
      std::visit([&](auto field) { held_.*field = o.*field; }, c.field);
      continue;
    }
    switch (c.kind) {
      case K::Check: static_cast<QAbstractButton*>(b.widget)->setChecked(Field<bool>(o, c)); break;
      case K::Radio:
        // A false value is passed over, as the button that becomes checked clears the others of
        // its group. If no radio field of a group is true, the earlier choice stays.
        if (Field<bool>(o, c)) static_cast<QAbstractButton*>(b.widget)->setChecked(true);
        break;
      case K::Slider: static_cast<QAbstractSlider*>(b.widget)->setValue(Field<int>(o, c)); break;
      case K::List: {
        auto* list = static_cast<QComboBox*>(b.widget);
        const int index = Field<int>(o, c);
        // In a list of 4 entries the indexes 0 to 3 are selected; 4 or -2 become -1, no selection,
        // and Store then returns -1.
        list->setCurrentIndex(index >= -1 && index < list->count() ? index : -1);
        break;
      }
      case K::Page: static_cast<QTabWidget*>(b.widget)->setCurrentIndex(Field<int>(o, c)); break;
      case K::Text: {
        const QString text = FromUtf8(Field<std::string>(o, c));
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
          edit->setText(text);
          break;
        }
        // A list's own entry is selected; any other text goes into an editable list's edit, or becomes an
        // entry of a list that cannot be typed in (a font name the system substitutes is kept as stored).
        auto* list = static_cast<QComboBox*>(b.widget);
        const int entry = list->findText(text, Qt::MatchExactly);
        if (entry >= 0) list->setCurrentIndex(entry);
        else if (list->isEditable()) list->setCurrentText(text);
        else if (!text.isEmpty()) ChooseOrAddEntry(list, text);
        else list->setCurrentIndex(-1);
        break;
      }
      case K::Colour: b.widget->setProperty(kColourProperty, QVariant::fromValue(Field<uint32_t>(o, c))); break;
    }
  }
  emit Loaded();
}

void TControlBinder::Store(Options& o) const {
  for (const Bound& b : controls_) {
    const ControlBinding& c = *b.control;
    if (!b.widget) {
      // Writes back what the last Load put aside, so a value this window cannot show passes
      // through unchanged.
      std::visit([&](auto field) { o.*field = held_.*field; }, c.field);
      continue;
    }
    switch (c.kind) {
      case K::Check:
      case K::Radio: Field<bool>(o, c) = static_cast<QAbstractButton*>(b.widget)->isChecked(); break;
      case K::Slider: Field<int>(o, c) = static_cast<QAbstractSlider*>(b.widget)->value(); break;
      case K::List: Field<int>(o, c) = static_cast<QComboBox*>(b.widget)->currentIndex(); break;
      case K::Page: Field<int>(o, c) = static_cast<QTabWidget*>(b.widget)->currentIndex(); break;
      case K::Text: {
        auto* edit = qobject_cast<QLineEdit*>(b.widget);
        Field<std::string>(o, c) = ToUtf8(edit ? edit->text() : static_cast<QComboBox*>(b.widget)->currentText());
        break;
      }
      case K::Colour: Field<uint32_t>(o, c) = b.widget->property(kColourProperty).toUInt(); break;
    }
  }
}

const ControlBinding* TControlBinder::ControlOf(const QWidget* widget) const {
  // The test for a null b.widget keeps a null argument from matching a held control.
  for (const Bound& b : controls_)
    if (b.widget && b.widget == widget) return b.control;
  return nullptr;
}

int TControlBinder::ShownValue(const QAbstractSlider* slider) const {
  const ControlBinding* c = ControlOf(slider);
  // With a position of 3 and a shown_offset of 1 this gives 4. A slider that is not bound here
  // shows its plain position.
  return slider->value() + (c ? c->shown_offset : 0);
}

std::vector<const ControlBinding*> TControlBinder::Held() const {
  std::vector<const ControlBinding*> held;
  for (const Bound& b : controls_)
    if (!b.widget) held.push_back(b.control);
  return held;
}

}  // namespace ravlo
