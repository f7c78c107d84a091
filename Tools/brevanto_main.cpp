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
#include <QDBusConnection>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "ProgramOptions.h"
#include "BrevantoApp/Engine/MenuBarItemRenderer.h"
#include "BrevantoShared/HelperConstants.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Linux/DBusNotificationCenter.h"
#include "Platform/Linux/ProcfsProcessInfoSource.h"
#include "Platform/ProcessInfoSource.h"
#include "Platform/Simulated/SimulatedHelperDaemon.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedObservers.h"
#include "Platform/Simulated/SimulatedStartup.h"
#include "Platform/Simulated/SimulatedSystemControls.h"
#include "Platform/Simulated/SimulationError.h"
#include "Platform/UserNotificationCenter.h"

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

// The end of a signal's journey: its handler writes one byte, the event loop reads it.
int signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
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

    QCoreApplication application(argc, argv);
    setMainBundleIdentifier(HelperConstants::appBundleID());

    sim::SimulatedMacStart machine;
    sim::SimulatedHelper helper;
    try {
        machine = sim::startSimulatedMac(std::make_shared<SystemContinuousClock>(), options->profile);
        sim::installSimulatedObservers(machine.mac, machine.scenario ? &*machine.scenario : nullptr);
        sim::SimulatedSystemControls::install(machine.mac);
        helper = sim::SimulatedHelper::startOn(machine);
        helper.install();
    } catch (const sim::SimulationError& e) {
        std::cerr << "brevanto: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Every reader reports its own errors; this is the last guard, so the
        // program still ends with a message and an error status, not an abort.
        std::cerr << "brevanto: the simulated Mac could not start: " << e.what() << "\n";
        return 1;
    }
    installProcessInfoSource(std::make_shared<ProcfsProcessInfoSource>());
    if (QDBusConnection::sessionBus().isConnected()) {
        installNotificationCenter(std::make_shared<DBusNotificationCenter>());
    } else {
        installNotificationCenter(std::make_shared<SimulatedNotificationCenter>());
    }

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
        std::cout << (terminal && !options->once ? "\x1b[H\x1b[2J" : "") << frame(*engine, *machine.mac) << std::flush;
    };

    // An orderly quit: the fans go back to automatic control (for at most
    // 1.5 s), then the event loop ends and the almanac is saved.
    bool quitting = false;
    const auto quit = [&] {
        if (quitting) return;
        quitting = true;
        spawn([driver, app = QPointer<QCoreApplication>(&application)]() -> QCoro::Task<void> {
            auto restoring = driver->restoreAutoBeforeQuit();
            co_await std::move(restoring);
            if (app) app->quit();
        });
    };

    if (::pipe(signalPipe) != 0) {
        std::cerr << "brevanto: cannot watch for signals\n";
        return 1;
    }
    QSocketNotifier signalWatch(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalWatch, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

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
    // Tasks still waiting (the loop's sleep, the heartbeat) end once their
    // owners are gone and the event loop turns a few more times.
    const auto drain = [] {
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    engine.reset();
    drain();
    driver.reset();
    drain();
    if (options->stats) std::cout << usage.report() << std::flush;
    return 0;
}
