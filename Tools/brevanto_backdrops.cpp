// Renders every backdrop scene in the light and the dark appearance to PNG
// files, the same bytes on every run:
//
//   brevanto-backdrops [--size WIDTHxHEIGHT] [--scale FACTOR] FOLDER
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "BrevantoApp/Theme/BackdropRenders.h"
#include "Platform/Foundation/ProcessArguments.h"

namespace {

const char* kUsage =
    "usage: brevanto-backdrops [--size WIDTHxHEIGHT] [--scale FACTOR] FOLDER\n"
    "  Writes <scene>-light.png and <scene>-dark.png for every backdrop scene into FOLDER.\n"
    "  --size   size in points (default 1200x800)\n"
    "  --scale  pixels per point (default 2)\n";

// Accepts a number only when the whole text is consumed: "2.5" gives 2.5, while "2.5x" or an empty
// text gives nothing.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits at the first 'x', so "1200x800" gives 1200 by 800; each side must lie in 1..16384, so
// "0x800", "1200x" and "1200x800x2" all fail.
std::optional<QSize> parseSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = parseNumber<int>(text.substr(0, x));
    const auto h = parseNumber<int>(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 16384 || *h > 16384) return std::nullopt;
    return QSize(*w, *h);
}

// Exit code 2 marks a bad command line, after the message and the usage text.
int usageError(const std::string& message) {
    std::cerr << "brevanto-backdrops: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    brevanto::setProcessArguments(argc, argv);
    QSize size(1200, 800);
    double scale = 2;
    std::optional<std::string> folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option given as the last argument has no value and falls through to the
        // unknown-argument branch.
        if ((arg == "--size" || arg == "--scale") && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (arg == "--size") {
                const auto parsed = parseSize(value);
                if (!parsed) return usageError("bad size \"" + std::string(value) + "\"");
                size = *parsed;
            } else {
                const auto parsed = parseNumber<double>(value);
                // The negated comparison also turns away "nan", which from_chars accepts and which
                // fails every comparison; "inf" fails the limit of 8.
                if (!parsed || !(*parsed > 0) || *parsed > 8) {
                    return usageError("bad scale \"" + std::string(value) + "\"");
                }
                scale = *parsed;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (!arg.starts_with("-") && !folder) {
            folder = std::string(arg);
        } else {
            return usageError("unknown argument \"" + std::string(arg) + "\"");
        }
    }
    if (!folder) return usageError("no output folder");
    try {
        // Prints each written file's path, one per line; a render error stops the run with exit
        // code 1.
        for (const auto& file : brevanto::writeBackdropRenders(*folder, size, scale)) std::cout << file.string() << "\n";
    } catch (const brevanto::BackdropRenderError& e) {
        std::cerr << "brevanto-backdrops: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
