// The items of the dialogs' lists and radio groups that ravlo-batch names too, one array per list: the text
// the dialog shows, the flag's name and what the item stands for. The output format dialog and the logo
// dialog fill their lists from here, the flag parsers look names up here, --help lists the names from here,
// and the control table takes each list's range from its length. (The colour list is kLogoListColourItems
// of logo/Logo.h, which the logo draws with.)
#pragma once
#include <iterator>

#include "encoders/MetadataBlocks.h"
#include "encoders/Writers.h"
#include "pixel/Filters.h"
#include "platform/NamedList.h"

namespace ravlo {

// "Выбор фильтра" (FormFormat.RzComboBoxFilter): the kernels, whose texts are their names in
// pixel/Filters.h, then "Без фильтра"; the value is the kernel's index (kFilterCount: no kernel).
inline constexpr NamedItem<int> kFilterItems[] = {
    {nullptr, "box", kFilterBox},
    {nullptr, "triangle", kFilterTriangle},
    {nullptr, "hermite", kFilterHermite},
    {nullptr, "bell", kFilterBell},
    {nullptr, "b-spline", kFilterBSpline, "bspline"},
    {nullptr, "lanczos3", kFilterLanczos3, "lanczos"},
    {nullptr, "mitchell", kFilterMitchell},
    {"Без фильтра", "none", kFilterCount},
};
static_assert(std::size(kFilterItems) == kFilterCount + 1, "one item per kernel, then \"Без фильтра\"");
// The dialog's text of a filter item.
const char* FilterItemText(int item);

// "Сглаживание переходов" (FormFormat.RzComboBoxGIFDither). "Nearest" is the last item but algorithm 0.
inline constexpr NamedItem<DitherAlgorithm> kGifDitherItems[] = {
    {"Floyd Steinberg", "floyd-steinberg", DitherAlgorithm::FloydSteinberg},
    {"Stucki", "stucki", DitherAlgorithm::Stucki},
    {"Sierra", "sierra", DitherAlgorithm::Sierra},
    {"Jarvis, Judice & Ninke", "jarvis-judice-ninke", DitherAlgorithm::JarvisJudiceNinke},
    {"Stevenson & Arche", "stevenson-arche", DitherAlgorithm::StevensonArche},
    {"Burkes", "burkes", DitherAlgorithm::Burkes},
    {"Nearest", "nearest", DitherAlgorithm::Nearest},
};
static_assert(std::size(kGifDitherItems) == 7, "the settings file keeps the dither as an item of these 7");

// "Тип палитры" (FormFormat.RzComboBoxGIFReduction). "Оптимизированная Windows (256 цветов)" is palette
// kind 8 (7 is never passed).
inline constexpr NamedItem<PaletteKind> kGifPaletteItems[] = {
    {"Системная Windows (20 цветов)", "system-20", PaletteKind::SystemPalette20},
    {"Полутоновая Windows (256 цветов)", "halftone-256", PaletteKind::HalftonePalette256},
    {"Серая Windows (4 цвета)", "grey-4", PaletteKind::WindowsGrey4, "gray-4"},
    {"Чёрно-Белая", "black-white", PaletteKind::BlackAndWhite},
    {"Серая (256 оттенков)", "grey-256", PaletteKind::GreyScale256, "gray-256"},
    {"Netscape (216 цветов)", "netscape-216", PaletteKind::Netscape216},
    {"Оптимизированная Windows (256 цветов)", "optimised-256", PaletteKind::OptimizedWithSystem256, "optimized-256"},
};
static_assert(std::size(kGifPaletteItems) == 7, "the settings file keeps the palette as an item of these 7");

// "Способ сжатия" (FormFormat.RzComboBoxGIFCompr).
inline constexpr NamedItem<GifEncodingMethod> kGifCompressionItems[] = {
    {"LZW", "lzw", GifEncodingMethod::LZW},
    {"RLE", "rle", GifEncodingMethod::RLE},
};
static_assert(std::size(kGifCompressionItems) == 2, "the settings file keeps the method as an item of these 2");

// "Метаданные:" (FormFormat.RzComboBoxMetadata): what of the source's metadata the outputs carry.
inline constexpr NamedItem<MetadataPolicy> kMetadataItems[] = {
    {"сохранять все", "all", MetadataPolicy::All},
    {"все, кроме GPS", "no-gps", MetadataPolicy::NoGps},
    {"не сохранять", "none", MetadataPolicy::None},
};

// "Местоположение логотипа" (FormLogotip): the radio buttons in the dialog's order; the value is the
// button's control name.
inline constexpr NamedItem<const char*> kLogoPositionItems[] = {
    {"Вверху слева", "top-left", "RzRadioButtonLogVL"},
    {"Внизу слева", "bottom-left", "RzRadioButtonLogNL"},
    {"По центру", "centre", "RzRadioButtonLogCenter", "center"},
    {"Вверху справа", "top-right", "RzRadioButtonLogVP"},
    {"Внизу справа", "bottom-right", "RzRadioButtonLogNP"},
};

// The last item of a list, as the control table's range takes it.
template <class List>
constexpr int LastItem(const List& items) {
  return static_cast<int>(std::size(items)) - 1;
}

}  // namespace ravlo
