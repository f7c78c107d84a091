// Brevanto on the simulated Mac, until the windows exist: starts the machine
// the environment asks for (BREVANTO_SIM_SCENARIO, or a profile following this
// computer's CPU load) with its SMC, HID services, power, audio, workspace,
// system controls and helper daemon, the host's process table and desktop
// notifications, then runs the engine on it and shows the engine's state live.
//
//   brevanto [--once] [--profile NAME] [--preset quiet|balanced|max|automatic]
//            [--duration SECONDS] [--headless] [--stats]
#include "Platform/Foundation/Log.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "ProgramOptions.h"
#include "ProgramSession.h"
#include "BrevantoApp/Engine/MenuBarItemRenderer.h"
#include "BrevantoApp/Engine/OrderlyQuit.h"
#include "BrevantoShared/HelperConstants.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Simulated/SimulatedMac.h"
#include "Simulated/SimulatedSession.h"
#include "Simulated/SimulatedStartup.h"
#include "Platform/TerminationSignals.h"

namespace {

using namespace brevanto;

std::string list(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The profiles and scenarios named are those built in, with any of the user's own.
std::string usage() {
    return "usage: brevanto [--once] [--profile NAME] [--preset quiet|balanced|max|automatic]\n"
           "                [--duration SECONDS] [--headless] [--stats]\n"
           "  Runs the engine on the simulated Mac and shows its state, refreshed every second.\n"
           "  --once              run for 3 s, print the state once and quit\n"
           "  --profile NAME      machine profile (" +
           list(sim::profileNames()) +
           ")\n"
           "  --preset NAME       what drives the fans (default balanced; automatic hands them to the system)\n"
           "  --duration SECONDS  quit after this long\n"
           "  --headless          print nothing while running\n"
           "  --stats             at the end, print CPU time as a share of one core and the peak memory\n"
           "  BREVANTO_SIM_SCENARIO=FILE|NAME picks a scenario (profile, load script, faults): a file, or one of " +
           list(sim::scenarioNames()) +
           "\n"
           "  BREVANTO_RESOURCES=FOLDER adds profiles and scenarios of your own (FOLDER/machines, FOLDER/scenarios).\n";
}

struct Options {
    bool once = false;
    bool headless = false;
    bool stats = false;
    std::optional<std::string> profile;
    std::optional<FanPreset> preset = FanPreset::auto_;
    std::optional<double> duration;
};

// Parses the command line; none after printing why it cannot.
std::optional<Options> parse(int argc, char** argv, int& exitCode) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--once") {
            options.once = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--profile" && hasValue) {
            options.profile = argv[++i];
        } else if (arg == "--preset" && hasValue) {
            const std::string_view name = argv[++i];
            const auto preset = tools::parsePreset(name);
            if (!preset) {
                std::cerr << "brevanto: unknown preset \"" << name << "\"\n" << usage();
                exitCode = 2;
                return std::nullopt;
            }
            options.preset = *preset;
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
    if (options.once && !options.duration) options.duration = 3;
    return options;
}

std::string helperText(const SMCDriverActor::HelperState& state) {
    using Kind = SMCDriverActor::HelperState::Kind;
    switch (state.kind()) {
        case Kind::unavailable: return "unavailable (" + state.reason() + ")";
        case Kind::notRegistered: return "not registered";
        case Kind::requiresApproval: return "requires approval";
        case Kind::enabled: return "enabled";
        case Kind::connected: return "connected";
    }
    return "";
}

std::string rpm(double value) {
    if (!std::isfinite(value)) return "--";
    return Format::integer(Format::saturatingInt64(std::round(value)));
}

// `text` padded with blanks to `width` columns, on the left unless `right` is false.
std::string padded(const std::string& text, std::size_t width, bool right = true) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

std::string drivingText(const BrevantoEngine& engine) {
    if (engine.isManualControl()) return "manual control";
    if (const auto mode = engine.activeCustomMode()) return "custom mode " + mode->name;
    if (const auto& preset = engine.activePreset()) return "preset " + std::string(preset->displayName());
    if (const auto& profile = engine.activeProfile()) return "profile " + profile->name;
    return "nothing";
}

std::string frame(const BrevantoEngine& engine, const sim::SimulatedMac& mac) {
    const MenuBarLabelState& label = engine.menuBarLabelModel().state();
    std::string out = "Brevanto on a simulated Mac: " + mac.profile().displayName + " (" + mac.profile().name + ")\n";
    out += "time " + Format::fixed(mac.elapsedSeconds(), 1) + " s   load CPU " + Format::fixed(mac.cpuLoad() * 100, 0) +
           "%  GPU " + Format::fixed(mac.gpuLoad() * 100, 0) + "%\n\n";
    const std::string control =
        engine.hasControlReading() ? TemperatureFormat::display(engine.controlTemperature(), engine.useFahrenheit(),
                                                                engine.preciseTemperatures())
                                   : "--";
    out += "control temperature  " + control + "  (source " + std::string(engine.controlSource().rawValue()) +
           (engine.controlSourceUnavailable() ? ", unavailable: fallback in use" : "") + ")\n";
    out += "displayed            " + label.temperatureText + "  (" + engine.displayedTemperatureSourceLabel() + ")\n";
    out += "menu bar             temperature " + label.temperatureText + "   fan " +
           MenuBarItemRenderer::quantizedRPMText(label.fanText) + "   hottest " + label.hottestSensorText +
           "   spin " + Format::integer(label.spinTier) + "\n";
    out += "driving              " + drivingText(engine) + (engine.isControlling() ? ", fans under control" : "") +
           "\n";
    out += "helper               " + helperText(engine.helperState()) + "\n";
    out += "SMC                  " + std::string(engine.smcAvailable() ? "available" : "unavailable") + "\n";
    out += "last error           " + engine.lastError().value_or("none") + "\n\n";
    out += "Fans (" + Format::integer(static_cast<long long>(engine.fans().size())) + ")\n";
    if (!engine.fans().empty()) out += "  FAN   CURRENT  COMMANDED  MINIMUM  MAXIMUM  MODE\n";
    for (const auto& [id, fan] : engine.fans()) {
        const auto commanded = engine.rampedTargets().find(id);
        const std::string current = fan.currentRPMValid ? rpm(fan.currentRPM) : "--";
        const std::string target =
            engine.isControlling() && commanded != engine.rampedTargets().end() ? rpm(commanded->second) : "--";
        out += "  " + padded(Format::integer(id), 4, false) + padded(current, 9) + padded(target, 11) +
               padded(rpm(fan.minRPM), 9) + padded(rpm(fan.maxRPM), 9) + "  " +
               (fan.isManaged ? "forced" : "automatic") + "\n";
    }
    return out;
}

struct Usage {
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    double cpuStart = cpuSeconds();

    static double cpuSeconds() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    }
    std::string report() const {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = cpuSeconds() - cpuStart;
        return "wall " + Format::fixed(wall, 1) + " s, CPU " + Format::fixed(cpu, 3) + " s = " +
               Format::fixed(wall > 0 ? 100 * cpu / wall : 0, 2) + " % of one core, peak RSS " +
               Format::integer(usage.ru_maxrss / 1024) + " MiB\n";
    }
};

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<Options> options = parse(argc, argv, exitCode);
    if (!options) return exitCode;

    // Before any thread starts, so no thread is interrupted by them; one that
    // comes while the machine starts still ends in an orderly quit.
    blockTerminationSignals();
    QCoreApplication application(argc, argv);
    setMainBundleIdentifier(HelperConstants::appBundleID());

    // Declared before the driver and the engine, so it goes after them even
    // on an early return: its backends are uninstalled and its helper daemon
    // ends before main() returns.
    std::unique_ptr<sim::SimulatedSession> session = tools::startSimulatedSession(options->profile);
    if (!session) return 1;

    const Usage usage;
    auto driver = std::make_shared<SMCDriverActor>();
    auto engine = std::make_unique<BrevantoEngine>(FanProfile::appleAuto(), driver);
    engine->start();
    // As the first-run setup does: register the helper daemon (approval may
    // still be needed), then choose what drives the fans.
    engine->installHelper();
    if (options->preset) engine->selectPreset(*options->preset);

    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const auto show = [&] {
        std::cout << (terminal && !options->once ? "\x1b[H\x1b[2J" : "") << frame(*engine, session->mac()) << std::flush;
    };

    // The orderly quit the desktop program takes too: every writer stops and
    // the fans go back to automatic control (for at most 1.5 s), then the
    // event loop ends and the almanac is saved.
    OrderlyQuit orderlyQuit(*engine, [&application] { application.quit(); });
    const auto quit = [&orderlyQuit] { orderlyQuit.request(); };

    // A signal that came during start-up waits until now.
    TerminationSignalSource terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignalSource::received, [&](int) { quit(); });

    QTimer refresh;
    if (!options->once && !options->headless) {
        QObject::connect(&refresh, &QTimer::timeout, show);
        refresh.start(1000);
    }
    if (options->duration) {
        QTimer::singleShot(static_cast<int>(*options->duration * 1000), &application, [&] {
            if (options->once) show();
            quit();
        });
    }

    application.exec();
    // Nothing shows the engine any more: it goes next.
    refresh.stop();
    releaseEngineThenDriver(engine, driver);
    // Last: the simulated Mac's backends go, its helper daemon ends, and the
    // last log line says how the fans were left (or, with work left on the
    // thread pool, the program ends here without it).
    tools::endSession(session, 0, [&] {
        if (options->stats) std::cout << usage.report() << std::flush;
    });
    return 0;
}
