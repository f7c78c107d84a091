/*
 * Reads JSON text from outside the program into a `Parsed` result without letting an exception
 * escape. `parse` first calls `nestingDepth`, a single pass over the characters that counts open
 * arrays and objects while skipping string contents. It asks that pass to stop one level past the
 * limit, so even a very deeply nested input is scanned only up to the point that proves it too
 * deep. Only text within the limit reaches the library parser. Any library exception is caught and
 * becomes the error text, with its bracketed tag removed.
 */
#include "Platform/Foundation/JsonText.h"

#include "Platform/Foundation/Format.h"

namespace brevanto::JsonText {

namespace {

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string libraryMessage(const nlohmann::json::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

}  // namespace

std::size_t nestingDepth(std::string_view text, std::size_t stopAt) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside strings do not count, and an escaped quote does not end a string. So the
        // text "\"a]\\\"[\"" leaves the depth at 0.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // The early return happens only when a new deepest level is reached. The result is
            // therefore at most `stopAt` whenever `stopAt` is reached.
            if (++depth > deepest) {
                deepest = depth;
                if (deepest >= stopAt) return deepest;
            }
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

Parsed parse(std::string_view text, std::size_t depthLimit) {
    Parsed result;
    // With a limit of 256, the scan stops at 257 and the input is refused. A depth of exactly 256
    // passes.
    if (nestingDepth(text, depthLimit + 1) > depthLimit) {
        result.error = "nested deeper than " + Format::integer(static_cast<long long>(depthLimit)) + " levels";
        result.tooDeep = true;
        return result;
    }
    try {
        result.value = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // Syntax errors carry their line and column; a number too large for a
        // double ("1e400") is the library's out_of_range error.
        result.error = libraryMessage(error);
    }
    return result;
}

}  // namespace brevanto::JsonText
