// A page control whose tabs all stay in view at the window's fixed size: the tabs are sized to their captions
// and share out the bar's spare width, so no page hides behind scroll arrows. Page indexes are those of
// QTabWidget.
#pragma once
#include <QTabBar>
#include <QTabWidget>

namespace ravlo {

class TFittingTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TFittingTabBar(QWidget* parent = nullptr);

 protected:
  QSize tabSizeHint(int index) const override;
};

class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);
};

}  // namespace ravlo
