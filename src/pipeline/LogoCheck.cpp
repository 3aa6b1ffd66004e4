/*
 * Tests only the active page of the logo settings, so a bad value left on the other page does not
 * cause a refusal.
 */
#include "pipeline/LogoCheck.h"

#include "pipeline/Batch.h"
#include "platform/OpenFile.h"

namespace ravlo {

std::string LogoCloseRefusal(const Options& o, std::string* why) {
  if (!o.RzCheckBoxLogotip) return "";
  constexpr int kPicturePage = 0, kTextPage = 1;
  const std::string& percent = o.RzEditSizeLogotip;
  // The percent matters only while its radio button is checked.
  if (o.LogoPage == kPicturePage && o.RzRadioButtonSizeLogotip &&
      (percent.empty() || percent == "0" || percent == "00"))
    return "Поле \"Размер логотипа в процентах\" не должно быть пустым или равно нулю!";
  if (o.LogoPage == kPicturePage && !LogoFileExists(o.LogoFile)) {
    // An empty name leaves *why untouched, as there is no path to give a reason for.
    if (why && !o.LogoFile.empty()) *why = WhyNotARegularFile(o.LogoFile);
    return "Файл логотипа не существует или не загружен!";
  }
  if (o.LogoPage == kTextPage && o.RzEditTextLogotipa.empty()) return "Поле \"Текст\" не дорлжно быть пустым!";
  return "";
}

}  // namespace ravlo
