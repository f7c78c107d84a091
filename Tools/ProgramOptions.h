#pragma once
// The command-line values the desktop program and the terminal view share.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "BrevantoShared/FanProfile.h"

namespace brevanto::tools {

// What `--preset NAME` asks for: a preset ("balanced" is the auto preset), or
// the system's automatic control (an empty value) for "automatic"; none for
// any other name.
inline std::optional<std::optional<FanPreset>> parsePreset(std::string_view name) {
    if (name == "automatic") return std::optional<FanPreset>();
    if (name == "balanced") return std::optional<FanPreset>(FanPreset::auto_);
    if (const auto preset = FanPreset::fromRaw(name)) return std::optional<FanPreset>(*preset);
    return std::nullopt;
}

// The options only the terminal view has (`--once`, `--headless`): the desktop
// program takes them and passes them through to the terminal view.
inline bool isTerminalViewOption(std::string_view argument) {
    return argument == "--once" || argument == "--headless";
}

// `--duration SECONDS`: a number above 0 and at most a year; none otherwise.
inline std::optional<double> parseDuration(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(seconds > 0) || seconds > 86400 * 365) return std::nullopt;
    return seconds;
}

}  // namespace brevanto::tools
