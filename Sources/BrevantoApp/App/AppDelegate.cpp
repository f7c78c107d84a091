/*
 * Carries out the delegate's launch and end work. At launch it reads an "--appearance" argument
 * and, when it forces light or dark, installs a settable appearance and a matching widget palette;
 * it relays termination signals as terminationRequested; and it checks, then writes, the run
 * marker as background work. The marker path is worked out once per process and copied into each
 * delegate when it is built. Removal and the destructor both wait for a pending marker write
 * first, so no write can land after the marker is gone.
 */
#include "BrevantoApp/App/AppDelegate.h"

#include <QApplication>
#include <QPalette>

#include <csignal>
#include <system_error>

#include "BrevantoApp/Theme/Palette.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/Foundation/SupportFolder.h"
#include "Platform/TerminationSignals.h"

namespace brevanto {
namespace {

// Its size is also the offset where VALUE starts in "--appearance=VALUE".
constexpr std::string_view kAppearancePrefix = "--appearance=";

// The standard widgets (menus, dialogs) in the forced appearance, as the theme draws its own.
void applyApplicationPalette(bool dark) {
    // Without a QApplication there are no widgets to colour, so nothing is set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    const QColor window = Theme::cardBackground().resolve(dark);
    const QColor text = Theme::primary().resolve(dark);
    const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(58, 58, 62) : QColor(236, 234, 230);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dark ? QColor(150, 150, 155) : QColor(120, 120, 125));
    palette.setColor(QPalette::Highlight, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Set after the all-groups calls above, so these override only the Disabled group.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dark ? QColor(120, 120, 125) : QColor(160, 160, 165));
    palette.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(120, 120, 125) : QColor(160, 160, 165));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? QColor(120, 120, 125) : QColor(160, 160, 165));
    QApplication::setPalette(palette);
}

}  // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), markerPath_(runMarkerURL()) {}

// Joins a marker write still running before the members are destroyed.
AppDelegate::~AppDelegate() { waitForRunMarker(); }

void AppDelegate::applicationDidFinishLaunching() {
    log_.notice("launched");
    applyAppearanceOverride();
    installSigtermHandler();
    checkAndWriteRunMarker();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    log_.notice("applicationShouldTerminate requested, sender exists: true");
    // Always later: the caller then runs the orderly quit, which ends in applicationWillTerminate.
    return TerminateReply::later;
}

void AppDelegate::applicationWillTerminate() {
    log_.notice("terminating");
    removeRunMarker();
}

std::optional<AppDelegate::AppearanceOverride> AppDelegate::appearanceOverride(
    const std::vector<std::string>& arguments) {
    // E.g. {"--appearance=blue", "--appearance", "dark"}: the first loop takes "blue" and the
    // second is skipped, so the result is none. With {"--appearance", "dark"} alone, the result is
    // dark.
    std::optional<std::string> value;
    for (const std::string& argument : arguments) {
        if (argument.starts_with(kAppearancePrefix)) {
            value = argument.substr(kAppearancePrefix.size());
            break;
        }
    }
    if (!value) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == "--appearance") {
                // A trailing "--appearance" with nothing after it leaves value empty, which gives
                // none.
                if (i + 1 < arguments.size()) value = arguments[i + 1];
                break;
            }
        }
    }
    // An empty optional compares unequal to either string, so no value falls through to nullopt.
    if (value == "light") return AppearanceOverride::light;
    if (value == "dark") return AppearanceOverride::dark;
    return std::nullopt;
}

void AppDelegate::applyAppearanceOverride() {
    std::vector<std::string> arguments = processArguments();
    // The first argument is the program itself.
    if (!arguments.empty()) arguments.erase(arguments.begin());
    const auto forced = appearanceOverride(arguments);
    if (!forced) return;
    const bool dark = *forced == AppearanceOverride::dark;
    appearance::installAppearance(std::make_shared<appearance::SettableAppearance>(dark));
    applyApplicationPalette(dark);
}

void AppDelegate::installSigtermHandler() {
    // Deleting the previous source means a second call replaces the handler instead of adding one.
    // Deleting null does nothing.
    delete signals_;
    signals_ = new TerminationSignalSource(this);
    connect(signals_, &TerminationSignalSource::received, this, [this](int signalNumber) {
        // Every signal other than SIGTERM is logged as SIGINT.
        if (signalNumber == SIGTERM) {
            log_.notice("SIGTERM received from outside the app \u2014 terminating gracefully");
        } else {
            log_.notice("SIGINT received \u2014 terminating gracefully");
        }
        emit terminationRequested();
    });
}

const std::optional<std::filesystem::path>& AppDelegate::runMarkerURL() {
    // The function-local static is initialised once, so a support folder that appears later is not
    // picked up.
    static const std::optional<std::filesystem::path> url = [] {
        const auto folder = SupportFolder::location();
        return folder ? std::optional(*folder / "run.marker") : std::nullopt;
    }();
    return url;
}

void AppDelegate::checkAndWriteRunMarker() {
    if (!markerPath_) return;
    // Keeps two writes from overlapping before markerWrite_ is replaced.
    waitForRunMarker();
    // Captures copies of the path and the log, so the work touches nothing of the delegate.
    markerWrite_ = BackgroundWork::start([marker = *markerPath_, log = log_] {
        std::error_code ec;
        // symlink_status counts a link at the path without following it. On error, ec is set and
        // the check reads as absent instead of throwing.
        if (std::filesystem::exists(std::filesystem::symlink_status(marker, ec))) {
            log.error("previous run ended without clean shutdown \u2014 external kill or crash");
        }
        // The folder gets the support folder's checks: made private, never through a link.
        if (!SupportFolder::ensurePrivateFolder(marker.parent_path())) return;
        (void)SupportFolder::writeFileAtomically(marker, {});
    });
}

void AppDelegate::waitForRunMarker() { markerWrite_.wait(); }

void AppDelegate::removeRunMarker() {
    if (!markerPath_) return;
    // A quit right after launch must not leave a marker written after this removal.
    waitForRunMarker();
    std::error_code ec;
    // The error_code overload neither throws on a missing marker nor on a failed removal.
    std::filesystem::remove(*markerPath_, ec);
}

}  // namespace brevanto
