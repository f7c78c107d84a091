// Brevanto, the desktop program, on the simulated Mac: the status item with
// its live readout, the main window, the Settings window and, when asked, the
// panel preview. Without a display (no DISPLAY or WAYLAND_DISPLAY and no Qt
// platform named), or with --terminal, the terminal view runs instead, with
// the options given here (its own --once and --headless included).
//
//   brevanto [--terminal [--once] [--headless]] [--profile NAME]
//            [--preset quiet|balanced|max|automatic] [--duration SECONDS] [--stats]
//            [--appearance=light|dark] [--backdrop=SCENE] [--preview-panel]
#include "Platform/Foundation/Log.h"

#include <QApplication>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/App/BrevantoMain.h"
#include "ProgramOptions.h"
#include "ProgramSession.h"
#include "BrevantoShared/HelperConstants.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"
#include "Platform/ApplicationActivation.h"
#include "Platform/LoginItemService.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/Linux/DesktopActivation.h"
#include "Platform/Linux/DesktopPortalSettings.h"
#include "Platform/Linux/DesktopStatusItem.h"
#include "Platform/Linux/DesktopWindowServices.h"
#include "Platform/Linux/XdgAutostartLoginItem.h"
#include "Simulated/SimulatedSession.h"
#include "Platform/StatusPresenter.h"
#include "Platform/TerminationSignals.h"
#include "Platform/WindowServices.h"

namespace {

using namespace brevanto;

std::string usage() {
    return "usage: brevanto [--terminal [--once] [--headless]] [--profile NAME]\n"
           "                [--preset quiet|balanced|max|automatic] [--duration SECONDS] [--stats]\n"
           "                [--appearance=light|dark] [--backdrop=SCENE] [--preview-panel]\n"
           "  Brevanto on the simulated Mac: a status item with the live readout, and its windows.\n"
           "  Without a display, or with --terminal, the terminal view runs instead (brevanto-terminal --help)\n"
           "  and gets the options given here.\n"
           "  --once, --headless  the terminal view's own options, passed through to it: print the state\n"
           "                      once after 3 s (or --duration) and quit; print nothing while running\n"
           "  --profile NAME      machine profile of the simulated Mac\n"
           "  --preset NAME       install the helper and drive the fans with this preset at start\n"
           "  --duration SECONDS  quit (in order) after this long\n"
           "  --stats             at the end, print CPU time as a share of one core (after the first\n"
           "                      5 s), the peak memory and when the status item first showed a reading\n"
           "                      (and the CPU time spent until then)\n"
           "  --appearance=light|dark   force an appearance; --backdrop=SCENE picks the backdrop\n"
           "  --preview-panel     also open the \"Panel Preview\" window\n";
}

struct Options {
    bool terminal = false;
    bool stats = false;
    std::optional<std::string> profile;
    std::optional<std::optional<FanPreset>> preset;  // none: as stored; an empty one: automatic
    std::optional<double> duration;
    // The first option only the terminal view takes; none when there is none.
    std::optional<std::string> terminalViewOption;
};

std::optional<Options> parse(int argc, char** argv, int& exitCode) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--terminal") {
            options.terminal = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (tools::isTerminalViewOption(arg)) {
            // Passed through to the terminal view as given.
            if (!options.terminalViewOption) options.terminalViewOption = std::string(arg);
        } else if (arg == "--preview-panel" || arg.starts_with("--appearance=") || arg.starts_with("--backdrop=")) {
            // Read where they act, by the delegate, the engine and the start-up task.
        } else if (arg == "--appearance") {
            if (hasValue) ++i;
        } else if (arg == "--profile" && hasValue) {
            options.profile = argv[++i];
        } else if (arg == "--preset" && hasValue) {
            const std::string_view name = argv[++i];
            options.preset = tools::parsePreset(name);
            if (!options.preset) {
                std::cerr << "brevanto: unknown preset \"" << name << "\"\n" << usage();
                exitCode = 2;
                return std::nullopt;
            }
        } else if (arg == "--duration" && hasValue) {
            const std::string text = argv[++i];
            options.duration = tools::parseDuration(text);
            if (!options.duration) {
                std::cerr << "brevanto: --duration takes a number of seconds, not \"" << text << "\"\n";
                exitCode = 2;
                return std::nullopt;
            }
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            exitCode = 0;
            return std::nullopt;
        } else {
            std::cerr << "brevanto: unknown argument \"" << arg << "\"\n" << usage();
            exitCode = 2;
            return std::nullopt;
        }
    }
    return options;
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = std::getenv(name); value && *value) return true;
    }
    return false;
}

// Runs the terminal view in this process's place: the program beside this one.
int runTerminalView(int argc, char** argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string program = (ec ? std::filesystem::path(argv[0]) : self).parent_path() / "brevanto-terminal";
    std::vector<char*> arguments{const_cast<char*>(program.c_str())};
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--terminal") arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    // The terminal view reads its own signals; a blocked mask would survive exec.
    unblockTerminationSignals();
    ::execv(program.c_str(), arguments.data());
    std::cerr << "brevanto: cannot start the terminal view " << program << "\n";
    return 1;
}

// Seconds since boot when this process was started (exec), from /proc; none when unreadable.
std::optional<double> processStartSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // Fields after the name start at the state (3); the start time is field 22.
    for (int index = 3; index <= 22 && rest >> field; ++index) {
        if (index == 22) return std::strtod(field.c_str(), nullptr) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return std::nullopt;
}

double bootSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so every thread inherits the block.
    blockTerminationSignals();
    setProcessArguments(argc, argv);
    int exitCode = 0;
    const std::optional<Options> options = parse(argc, argv, exitCode);
    if (!options) return exitCode;
    if (options->terminal || !hasDisplay()) return runTerminalView(argc, argv);
    if (options->terminalViewOption) {
        std::cerr << "brevanto: " << *options->terminalViewOption
                  << " is an option of the terminal view; add --terminal to run it\n"
                  << usage();
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(BREVANTO_VERSION));
    setMainBundleIdentifier(HelperConstants::appBundleID());

    // Declared before the application's own objects, so it goes after them
    // even on an early return: its backends are uninstalled and its helper
    // daemon ends before main() returns.
    std::unique_ptr<sim::SimulatedSession> session = tools::startSimulatedSession(options->profile);
    if (!session) return 1;
    // The desktop's light or dark and its contrast and motion settings, read
    // over the portal and followed live (an "--appearance" argument still
    // wins: the launch installs it over this).
    const std::shared_ptr<DesktopPortalSettings> portal = installDesktopPortalSettings();
    windowservices::installBackend(std::make_shared<DesktopWindowServices>());
    activation::installApplicationActivation(std::make_shared<DesktopActivation>());
    statusbar::installFactory([] { return std::make_unique<DesktopStatusItem>(); });
    // "Start at login" is this program's XDG autostart entry.
    loginitem::installBackend(std::make_shared<XdgAutostartLoginItem>());

    // The settled figures leave out the first seconds (start-up, the first discovery).
    constexpr int settleSeconds = 5;
    double cpuStart = cpuSeconds();
    auto settledStart = std::chrono::steady_clock::now();
    QTimer::singleShot(settleSeconds * 1000, &application, [&] {
        cpuStart = cpuSeconds();
        settledStart = std::chrono::steady_clock::now();
    });
    std::optional<double> firstReadout;
    double firstReadoutCPU = 0;
    auto brevanto = std::make_unique<BrevantoMain>();
    QObject::connect(&brevanto->engine().menuBarLabelModel(), &MenuBarLabelModel::stateChanged, &application,
                     [&firstReadout, &firstReadoutCPU](const MenuBarLabelState& state) {
                         if (firstReadout || state.temperatureText == "--") return;
                         firstReadout = bootSeconds();
                         firstReadoutCPU = cpuSeconds();
                     });
    brevanto->launch();
    if (options->preset) {
        // As the first-run setup does: register the helper daemon, then choose what drives the fans.
        brevanto->engine().installHelper();
        if (*options->preset) {
            brevanto->engine().selectPreset(**options->preset);
        } else {
            brevanto->engine().selectProfile(FanProfile::appleAuto());
        }
    }
    if (options->duration) {
        QTimer::singleShot(static_cast<int>(*options->duration * 1000), brevanto.get(),
                           [&brevanto] { brevanto->terminate(); });
    }

    const int result = application.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - settledStart).count();

    // Tasks still waiting (the loop's sleep, the heartbeat) end once their
    // owners are gone and the event loop turns a few more times.
    const auto drain = [] {
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    brevanto.reset();
    drain();
    statusbar::installFactory(nullptr);
    activation::installApplicationActivation(nullptr);
    loginitem::installBackend(nullptr);
    windowservices::installBackend(nullptr);
    appearance::installAppearance(nullptr);
    accessibility::installAccessibilitySettings(nullptr);
    // Last: the simulated Mac's backends go, its helper daemon ends, and the
    // last log line says how the fans were left (or, with work left on the
    // thread pool, the program ends here without it).
    tools::endSession(session, result, [&] {
        if (!options->stats) return;
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::cout << "after the first " << settleSeconds << " s: wall " << Format::fixed(wall, 1) << " s, CPU " << Format::fixed(cpu, 3) << " s = "
                  << Format::fixed(wall > 0 ? 100 * cpu / wall : 0, 2) << " % of one core, peak RSS "
                  << Format::integer(usage.ru_maxrss / 1024) << " MiB\n";
        const std::optional<double> started = processStartSeconds();
        if (firstReadout && started) {
            std::cout << "first reading in the status item " << Format::integer(static_cast<long long>(
                                                                      (*firstReadout - *started) * 1000))
                      << " ms after exec, after " << Format::integer(static_cast<long long>(firstReadoutCPU * 1000))
                      << " ms of CPU time\n";
        }
        std::cout << std::flush;
    });
    return result;
}
