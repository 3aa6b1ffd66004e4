// Where option values meet the widgets. A binder walks the control table for one window, finds each
// control's widget by its objectName, gives it its range and its designed value (the member initialisers of
// Options), and moves values between the widgets and Options both ways. The windows themselves keep only
// their layout, handlers, key filters and close checks.
//
// The widgets of each kind: check box, radio button, slider, list (combo box: item index), page control
// (tab widget: page index), text (line edit, or combo box: its current text, the entry of that text
// selected), colour (any widget with a
// `colourValue` property, an unsigned 0x00BBGGRR). A control whose window lacks its widget (or has one of
// another kind) keeps its value in the binder, so it still goes out as it came in.
#pragma once
#include <QObject>
#include <vector>

#include "pipeline/Options.h"
#include "pipeline/Controls.h"

class QAbstractSlider;
class QWidget;

namespace ravlo {

class TControlBinder : public QObject {
  Q_OBJECT
 public:
  // Binds the controls of the table's dialog named as form's objectName, sets their ranges and designed
  // values. The binder is a child of form.
  explicit TControlBinder(QWidget* form);

  // The binder of a window, or null.
  static TControlBinder* Of(const QWidget* form);

  // Options -> widgets. Radio buttons: a checked one is checked (its group unchecks the others); lists and
  // pages: an index the widget lacks selects nothing. Emits Loaded() at the end.
  void Load(const Options& o);
  // Widgets -> Options (this window's fields only).
  void Store(Options& o) const;

  // The control bound to a widget of this window, or null.
  const ControlBinding* ControlOf(const QWidget* widget) const;
  // The number a slider of this window shows: its position plus its control's shown offset.
  int ShownValue(const QAbstractSlider* slider) const;
  // The controls whose values the binder holds for want of a widget.
  std::vector<const ControlBinding*> Held() const;

 signals:
  // Values have been put into the widgets (for what a window shows beyond a widget's own value).
  void Loaded();

 private:
  struct Bound {
    const ControlBinding* control;
    QWidget* widget;  // null: held
  };
  std::vector<Bound> controls_;
  Options held_;
};

}  // namespace ravlo
