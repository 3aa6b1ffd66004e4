// The look shared by the edits of the name and size dialogs and a helper that makes them.
#pragma once
#include <QLineEdit>
#include <QRect>

#include "app/KeyFilter.h"

class QButtonGroup;
class QRadioButton;

namespace ravlo {

// An edit with its maximum length and key filter (its text comes from the options).
QLineEdit* FilteredEdit(QWidget* parent, const char* name, const QRect& r, int max_length, KeyField field);
QRadioButton* GroupRadio(QWidget* parent, QButtonGroup* group, const char* name, const QRect& r, const QString& text);
// The edits' frame, highlighted in the selection colour.
QString OptionEditStyle();

}  // namespace ravlo
