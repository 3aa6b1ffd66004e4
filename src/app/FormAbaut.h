// The About box: the program's name, its author, and links to the author's mail and the program's site.
#pragma once
#include <QDialog>
#include <QLabel>

namespace ravlo {

// A label that opens an address when clicked: underlined, black also after a visit.
class TRzURLLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TRzURLLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TFormAbaut : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbaut(QWidget* parent = nullptr);

  void RzCloseClick();
  void RzURLLabel1Click();
  void RzURLLabel2Click();
};

}  // namespace ravlo
