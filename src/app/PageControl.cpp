#include "app/PageControl.h"

#include <QApplication>
#include <QProxyStyle>
#include <algorithm>

namespace ravlo {

namespace {

// The least room beside a caption inside its tab; the spare width of the bar is shared out on top of it
// (the style's own 24 pixels would leave ten tabs no room).
const int kTightSpace = 4;
const int kSelectedOverhang = 4;

class TTightTabStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TabBarTabHSpace) return kTightSpace;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

TFittingTabBar::TFittingTabBar(QWidget* parent) : QTabBar(parent) {
  auto* style = new TTightTabStyle;
  style->setParent(this);
  setStyle(style);
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(false);
  setExpanding(false);
}

QSize TFittingTabBar::tabSizeHint(int index) const {
  QSize hint = QTabBar::tabSizeHint(index);
  const QWidget* owner = parentWidget();
  // A few pixels stay free at the right: the style draws the selected tab wider than its place, and the last
  // tab's right border would fall outside the bar.
  const int room = (owner ? owner->width() : width()) - kSelectedOverhang;
  int needed = 0;
  for (int i = 0; i < count(); ++i) needed += QTabBar::tabSizeHint(i).width();
  const int spare = room - needed;
  if (spare <= 0 || count() == 0) return hint;
  // The spare width, shared out evenly, but no tab wider than the style would make it.
  const int normal_extra =
      std::max(0, QApplication::style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, this) - kTightSpace);
  const int share = spare / count() + (index < spare % count() ? 1 : 0);
  hint.rwidth() += std::min(share, normal_extra);
  return hint;
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new TFittingTabBar(this)); }

}  // namespace ravlo
