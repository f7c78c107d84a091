#pragma once
// The machine profiles and scenarios shipped with the program, built into it
// (Qt's resource system) so an installed program, or one built outside the
// source tree, finds them wherever it runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto::sim::BuiltIn {

// Names (file names without ".json"), sorted.
std::vector<std::string> profileNames();
std::vector<std::string> scenarioNames();

// The file's text; none when there is no built-in of that name.
std::optional<std::string> profileText(std::string_view name);
std::optional<std::string> scenarioText(std::string_view name);

}  // namespace brevanto::sim::BuiltIn
