/*
 * A combo box whose colour entries carry their value as item data. Colours set from code go
 * through SetColour, which selects the first matching entry or hands the value to SetCustom; a
 * user's pick arrives in Chosen. Both record last_index_, the place to return to when the chooser
 * is cancelled.
 */
#include "app/ColorList.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace ravlo {

namespace {

// Red is the low byte: 0x000000FF is pure red.
QColor ToQColor(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

QIcon Swatch(uint32_t value) {
  QPixmap p(12, 12);
  p.fill(ToQColor(value));
  QPainter painter(&p);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, 11, 11);
  return QIcon(p);
}

}  // namespace

uint32_t TColorList::EntryColour(int index) { return kLogoListColourItems[index].value; }

TColorList::TColorList(bool with_custom, QWidget* parent) : QComboBox(parent), with_custom_(with_custom) {
  for (int i = 0; i < kEntries; ++i)
    addItem(Swatch(EntryColour(i)), QString::fromUtf8(kLogoListColourItems[i].text), EntryColour(i));
  if (with_custom_) {
    // This entry has no item data, which is how Chosen tells it from a colour. The activated
    // signal comes from the user alone, so setCurrentIndex in this class does not run Chosen.
    addItem(QStringLiteral("Другой..."));
    connect(this, &QComboBox::activated, this, &TColorList::Chosen);
  }
  setCurrentIndex(0);
}

uint32_t TColorList::Colour() const {
  const QVariant v = currentData();
  return v.isValid() ? v.toUInt() : 0;
}

void TColorList::SetColour(uint32_t value) {
  for (int i = 0; i < kEntries; ++i) {
    if (EntryColour(i) == value) {
      setCurrentIndex(i);
      last_index_ = i;
      return;
    }
  }
  SetCustom(value);
}

// The count is kEntries + 1 without a custom entry and kEntries + 2 with one, so a new custom
// colour replaces the old one.
void TColorList::SetCustom(uint32_t value) {
  if (!with_custom_) return;
  // One custom entry, between the standard colours and "Другой...".
  if (count() == kEntries + 2) removeItem(kEntries);
  insertItem(kEntries, Swatch(value), ToQColor(value).name().toUpper(), value);
  setCurrentIndex(kEntries);
  last_index_ = kEntries;
}

void TColorList::Chosen(int index) {
  if (itemData(index).isValid()) {
    last_index_ = index;
    return;
  }
  // "Другой...": a colour chooser; cancelling keeps the previous colour.
  setCurrentIndex(last_index_);
  const QColor c = QColorDialog::getColor(ToQColor(Colour()), this);
  if (!c.isValid()) return;
  SetColour(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
            (static_cast<uint32_t>(c.blue()) << 16));
  emit ColourChosen();
}

}  // namespace ravlo
