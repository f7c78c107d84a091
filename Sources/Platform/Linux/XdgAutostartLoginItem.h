#pragma once
// The application's login item as an XDG autostart entry: the desktop entry
// "<app id>.desktop" in the user's autostart folder ($XDG_CONFIG_HOME/autostart,
// else ~/.config/autostart), which every XDG desktop session starts at login.
//
//   register    writes the entry atomically (a side file renamed into place),
//               creating the folder when missing; an entry there before is replaced
//   unregister  removes the entry; no entry is success
//   status      enabled while a readable entry is there that the desktop does
//               not skip ("Hidden=true" or "X-GNOME-Autostart-enabled=false",
//               which desktop settings write when the user turns it off there);
//               notFound when no configuration folder is known for the user
//
// The entry starts the program at the path it runs from now (its own
// executable), with the arguments given, each quoted as the desktop-entry
// rules require, so no character of a path can split or add an argument.
#include "Platform/LoginItemService.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

class XdgAutostartLoginItem final : public LoginItemService {
public:
    struct Options {
        // The desktop file id: letters, digits, '.', '-' and '_' only.
        std::string appID = "com.brevanto.app";
        // The entry's Name, shown by the desktop's list of startup programs.
        std::string displayName = "Brevanto";
        std::string comment = "Fan control for the simulated Mac";
        // The program started at login; none: this process's own executable.
        std::optional<std::filesystem::path> executable;
        std::vector<std::string> arguments;
        // Where the entry goes; none: defaultFolder().
        std::optional<std::filesystem::path> folder;
    };

    // The application's entry, starting this program.
    XdgAutostartLoginItem();
    explicit XdgAutostartLoginItem(Options options);

    LoginItemStatus status() override;
    void registerItem() override;
    void unregisterItem() override;

    // The entry's path; none when no configuration folder is known.
    std::optional<std::filesystem::path> entryFile() const;

    // $XDG_CONFIG_HOME/autostart (else ~/.config/autostart); none when neither is known.
    static std::optional<std::filesystem::path> defaultFolder();
    // This process's executable, from /proc/self/exe; none when it cannot be read.
    static std::optional<std::filesystem::path> currentExecutable();
    // Whether `id` may name a desktop file.
    static bool isValidAppID(std::string_view id);

    // The Exec value for a program and its arguments, quoted and escaped by the
    // desktop-entry rules; none when an argument holds a control character,
    // which no Exec line carries safely.
    static std::optional<std::string> execValue(const std::vector<std::string>& argv);
    // The whole entry text; none when the Exec value cannot be made.
    static std::optional<std::string> desktopEntry(const Options& options, const std::filesystem::path& executable);
    // Whether a desktop session starts an entry with this text: false when its
    // [Desktop Entry] group says "Hidden=true" or "X-GNOME-Autostart-enabled=false".
    static bool startsAtLogin(std::string_view entryText);

private:
    Options options_;
};

}  // namespace brevanto
