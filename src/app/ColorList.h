// The logo dialog's colour lists: the entries of kLogoListColourItems ("По умолчанию" and the 16 standard
// colours), each with a swatch.
// The font colour list is read by item index; the background list by colour value and ends in "Другой...",
// a colour chooser, so that any colour can be picked; a value none of the entries has shows as that colour.
#pragma once
#include <QComboBox>
#include <cstdint>

#include "logo/Logo.h"

namespace ravlo {

class TColorList : public QComboBox {
  Q_OBJECT
  // The selected colour as a colour value 0x00BBGGRR.
  Q_PROPERTY(uint colourValue READ Colour WRITE SetColour)
 public:
  // with_custom: the background list, with "Другой..." and a custom entry when needed.
  TColorList(bool with_custom, QWidget* parent = nullptr);

  uint32_t Colour() const;
  void SetColour(uint32_t value);

  // The colour value of each standard entry, by item index.
  static uint32_t EntryColour(int index);
  static constexpr int kEntries = kLogoListColours;

 signals:
  // A colour was picked with "Другой..." (the index may stay the same).
  void ColourChosen();

 private:
  void Chosen(int index);
  void SetCustom(uint32_t value);

  bool with_custom_;
  int last_index_ = 0;
};

}  // namespace ravlo
