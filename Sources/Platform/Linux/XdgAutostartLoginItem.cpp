/*
 * Turns the options into an XDG desktop entry and reads, writes or removes it. The entry file's
 * path comes from the app id and a folder, and the Exec line from the executable plus arguments,
 * quoted and then string-escaped. status() reads the entry back and checks the keys a desktop uses
 * to skip it. Both changes throw PlatformError from LoginItemErrors, and register replaces the
 * whole file.
 */
#include "Platform/Linux/XdgAutostartLoginItem.h"

#include <system_error>
#include <utility>

#include "Platform/Foundation/SupportFolder.h"

namespace brevanto {

namespace fs = std::filesystem;

namespace {

// An entry is a few hundred bytes; anything much larger is not ours to judge.
constexpr std::size_t maxEntryBytes = 256 * 1024;

// Characters that make an Exec argument need quotes.
constexpr std::string_view reservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

// The string escapes of a desktop-entry value.
std::string escapeValue(std::string_view text) {
    // Example: a value holding a\b becomes a\\b, and a newline becomes the two characters \n.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Tab and newline count as control characters here, so execValue rejects an argument
        // holding them instead of escaping it.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// One Exec argument: '%' doubled (no field code), quoted when it holds a
// reserved character or is empty, with '"', '`', '$' and '\' escaped inside quotes.
std::string quoteArgument(std::string_view argument) {
    // Examples: /opt/My App/run holds a space and becomes "/opt/My App/run" with quotes; 50% stays
    // unquoted as 50%%; an empty argument becomes "" so it is not lost.
    const bool quoted = argument.empty() || argument.find_first_of(reservedCharacters) != std::string_view::npos;
    std::string out;
    if (quoted) out += '"';
    for (const char c : argument) {
        if (c == '%') {
            out += "%%";
        } else if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    if (quoted) out += '"';
    return out;
}

std::string_view trimmed(std::string_view text) {
    // A line of only spaces, tabs or carriage returns gives an empty view.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem() : XdgAutostartLoginItem(Options{}) {}

XdgAutostartLoginItem::XdgAutostartLoginItem(Options options) : options_(std::move(options)) {}

std::optional<fs::path> XdgAutostartLoginItem::defaultFolder() {
    if (auto config = SupportFolder::configHome()) return *config / "autostart";
    return std::nullopt;
}

std::optional<fs::path> XdgAutostartLoginItem::currentExecutable() {
    std::error_code error;
    // Any failure to read the link, including a system without /proc, gives none.
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::nullopt;
    return exe;
}

bool XdgAutostartLoginItem::isValidAppID(std::string_view id) {
    // A leading '.' or '-' is refused, and '/' is never allowed, so the id cannot leave the folder
    // or look like an option.
    if (id.empty() || id.front() == '.' || id.front() == '-') return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// An empty argv gives an empty value, not none.
std::optional<std::string> XdgAutostartLoginItem::execValue(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& argument : argv) {
        if (hasControlCharacter(argument)) return std::nullopt;
        if (!line.empty()) line += ' ';
        line += quoteArgument(argument);
    }
    // The string escapes apply on top of the quoting (a reader undoes them first).
    return escapeValue(line);
}

std::optional<std::string> XdgAutostartLoginItem::desktopEntry(const Options& options, const fs::path& executable) {
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    const auto exec = execValue(argv);
    if (!exec) return std::nullopt;
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + escapeValue(options.displayName) + "\n";
    if (!options.comment.empty()) text += "Comment=" + escapeValue(options.comment) + "\n";
    text += "Exec=" + *exec + "\n";
    text += "Terminal=false\n";
    // A written entry is always enabled; turning it off is done by unregistering.
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

// Only keys inside the [Desktop Entry] group count; lines before any group header, lines in other
// groups, comments and lines without '=' are skipped, and text with none of the skip keys gives
// true. Example: "Hidden = true" trims to key Hidden and value true, so the result is false.
bool XdgAutostartLoginItem::startsAtLogin(std::string_view entryText) {
    bool inMainGroup = false;
    while (!entryText.empty()) {
        const auto end = entryText.find('\n');
        const std::string_view line = trimmed(entryText.substr(0, end));
        // A last line without a trailing newline is still read.
        entryText = end == std::string_view::npos ? std::string_view{} : entryText.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

std::optional<fs::path> XdgAutostartLoginItem::entryFile() const {
    if (!isValidAppID(options_.appID)) return std::nullopt;
    // A folder given in the options wins over the default one.
    const auto folder = options_.folder ? options_.folder : defaultFolder();
    if (!folder) return std::nullopt;
    return *folder / (options_.appID + ".desktop");
}

LoginItemStatus XdgAutostartLoginItem::status() {
    const auto file = entryFile();
    if (!file) return LoginItemStatus::notFound;
    // The user may keep the entry as a link (a dotfiles folder); it is only read.
    const ReadResult read = SupportFolder::readFile(*file, maxEntryBytes, SupportFolder::Links::follow);
    // A failed read, a missing file among them, counts as not registered rather than as an error.
    if (!read) return LoginItemStatus::notRegistered;
    return startsAtLogin(*read.bytes) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

void XdgAutostartLoginItem::registerItem() {
    const auto file = entryFile();
    if (!file) throw LoginItemErrors::unavailable();
    // An executable given in the options wins over this process's own.
    const auto executable = options_.executable ? options_.executable : currentExecutable();
    if (!executable) throw LoginItemErrors::fileError("The program's own location cannot be read.");
    const auto text = desktopEntry(options_, *executable);
    if (!text) {
        throw LoginItemErrors::fileError("\"" + executable->string() +
                                         "\" holds a character no autostart entry can carry.");
    }
    std::error_code error;
    // An existing folder is not an error for create_directories.
    fs::create_directories(file->parent_path(), error);
    if (error) {
        throw LoginItemErrors::fileError("\"" + file->parent_path().string() + "\" cannot be created: " +
                                         error.message());
    }
    if (const FileResult written = SupportFolder::writeFileAtomically(*file, *text); !written) {
        throw LoginItemErrors::fileError(written.error);
    }
}

void XdgAutostartLoginItem::unregisterItem() {
    const auto file = entryFile();
    if (!file) throw LoginItemErrors::unavailable();
    std::error_code error;
    // Removing a file that is not there gives no error, so unregistering without an entry
    // succeeds.
    fs::remove(*file, error);
    if (error) throw LoginItemErrors::fileError("\"" + file->string() + "\" cannot be removed: " + error.message());
}

}  // namespace brevanto
