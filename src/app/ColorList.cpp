#include "app/ColorList.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace ravlo {

namespace {

struct Entry {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
};

// Index 0 is the platform's default (black); then the 16 standard colours, so that index 10 is red.
constexpr Entry kColours[TColorList::kEntries] = {
    {"По умолчанию", 0x000000}, {"Чёрный", 0x000000},     {"Тёмно-красный", 0x800000}, {"Зелёный", 0x008000},
    {"Оливковый", 0x808000},    {"Тёмно-синий", 0x000080}, {"Фиолетовый", 0x800080},    {"Сине-зелёный", 0x008080},
    {"Серый", 0x808080},        {"Серебристый", 0xC0C0C0}, {"Красный", 0xFF0000},       {"Лайм", 0x00FF00},
    {"Жёлтый", 0xFFFF00},       {"Синий", 0x0000FF},       {"Фуксия", 0xFF00FF},        {"Голубой", 0x00FFFF},
    {"Белый", 0xFFFFFF},
};

uint32_t ToColourValue(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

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

uint32_t TColorList::EntryColour(int index) { return ToColourValue(kColours[index].rgb); }

TColorList::TColorList(bool with_custom, QWidget* parent) : QComboBox(parent), with_custom_(with_custom) {
  for (int i = 0; i < kEntries; ++i)
    addItem(Swatch(EntryColour(i)), QString::fromUtf8(kColours[i].name), EntryColour(i));
  if (with_custom_) {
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
