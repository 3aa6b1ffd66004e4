// The value parsers of ravlo-batch's friendly flags. Each turns one flag's value into settings of the
// dialogs' controls by name, which the flag table then sets in order through SetControl, the path --set
// takes too; or it returns the error text. Ranges come from the control table (pipeline/Controls.h) and
// names from the lists of pipeline/ControlLists.h, so a flag takes what the dialog's control holds.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ravlo::cli {

using ControlSettings = std::vector<std::pair<std::string, std::string>>;
using FlagParser = std::optional<std::string> (*)(const std::string& flag, const std::string& value,
                                                  ControlSettings& out);

// "a, b, c or d": a list's names as the help and the error texts give them.
std::string JoinedOr(const std::vector<std::string>& names);

// The output format, its settings and the size, sharpness and name rule.
std::optional<std::string> FormatValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> QualityValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> PngLevelValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> BitsValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> ColorsValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> SizeValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> FilterValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> SharpenValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> DitherValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> PaletteValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> NameValue(const std::string& flag, const std::string& v, ControlSettings& out);
// A switch (no value): the size dialog's "Быстрое уменьшение (приблизительно)".
std::optional<std::string> FastValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> MetadataValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> AutoRotateValue(const std::string& flag, const std::string& v, ControlSettings& out);

// The logo dialog: the logo's source, place, look and strip.
std::optional<std::string> LogoFileValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoTextValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoPositionValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoOffsetValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoTransparencyValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoRotateValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoSizeValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoFontValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoFontSizeValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoStyleValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoColourValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoBackgroundValue(const std::string& flag, const std::string& v, ControlSettings& out);
std::optional<std::string> LogoStripValue(const std::string& flag, const std::string& v, ControlSettings& out);

}  // namespace ravlo::cli
