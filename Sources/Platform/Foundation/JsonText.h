#pragma once
// Reading JSON text that comes from outside the program (settings, stored
// records, the support folder's files, the simulated Mac's profiles and
// scenarios). Nothing here throws: malformed text, a number beyond the range
// of a double and nesting deeper than any real file are answered as an error
// text for the caller to report in its own words.
//
// The depth limit matters because copying, comparing or writing a JSON value
// recurses once per level: a document nested a hundred thousand levels deep
// parses fine and then overflows the stack at its first copy.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto::JsonText {

// Far beyond any file of ours, and far below what exhausts a thread's stack.
inline constexpr std::size_t maxDepth = 256;

// A parsed value, or why there is none.
struct Parsed {
    std::optional<nlohmann::json> value;
    std::string error;
    bool tooDeep = false;  // refused for its nesting, not for its syntax
    explicit operator bool() const { return value.has_value(); }
};

// Parses `text` as one JSON value; nesting deeper than `depthLimit` arrays and
// objects is refused before anything is built.
Parsed parse(std::string_view text, std::size_t depthLimit = maxDepth);

// How deeply the arrays and objects of `text` nest, counting no further than
// `stopAt` (strings and their escapes are skipped). Exact for valid JSON.
std::size_t nestingDepth(std::string_view text, std::size_t stopAt);

}  // namespace brevanto::JsonText
