// Command-line view of the simulated Mac while the application is being built:
// starts the machine the environment asks for (BREVANTO_SIM_SCENARIO, or the
// default profile following this computer's CPU load), finds its sensors and
// fans through the application's own SMC code, and prints them once a second.
//
//   brevanto [--once] [--profile NAME]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BrevantoSMC/SMCError.h"
#include "BrevantoSMC/SMCFanReader.h"
#include "BrevantoSMC/SMCKernelBridge.h"
#include "BrevantoSMC/SensorDiscovery.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Simulated/SimulatedStartup.h"
#include "Platform/Simulated/SimulationError.h"

namespace {

using namespace brevanto;

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

std::string list(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The profiles and scenarios named are those built in, with any of the user's own.
std::string usage() {
    return "usage: brevanto [--once] [--profile NAME]\n"
           "  Runs the simulated Mac and shows its sensors and fans, refreshed every second.\n"
           "  --once          print one frame and exit\n"
           "  --profile NAME  machine profile to run (" +
           list(sim::profileNames()) +
           ")\n"
           "  BREVANTO_SIM_SCENARIO=FILE|NAME picks a scenario (profile, load script, faults): a file, or one of " +
           list(sim::scenarioNames()) +
           "\n"
           "  BREVANTO_RESOURCES=FOLDER adds profiles and scenarios of your own (FOLDER/machines, FOLDER/scenarios).\n";
}

// Width of a text on a terminal: one column per UTF-8 code point.
std::size_t columns(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string left(std::string_view s, std::size_t width) {
    std::string out(s);
    for (std::size_t w = columns(s); w < width; ++w) out += ' ';
    return out;
}

std::string right(std::string_view s, std::size_t width) {
    std::string out;
    for (std::size_t w = columns(s); w < width; ++w) out += ' ';
    return out + std::string(s);
}

int decimalsFor(SensorClass c) {
    switch (c) {
    case SensorClass::temperature:
        return 1;
    case SensorClass::fan:
        return 0;
    default:
        return 2;
    }
}

std::string valueText(const SMCSensor& s) {
    if (std::isnan(s.currentTemp)) return "--";
    return Format::fixed(s.currentTemp, decimalsFor(s.sensorClass)) + " " + s.unit;
}

std::string rpm(double v) { return Format::fixed(v, 0); }

struct LiveView {
    std::shared_ptr<sim::SimulatedMac> mac;
    std::shared_ptr<SMCKernelBridge> bridge;
    std::vector<TrackedSensor> sensors;
    std::string unavailable;  // why the SMC could not be opened

    // Opens the SMC as the application does; on failure the next frame tries again.
    void openIfNeeded() {
        if (bridge) return;
        try {
            bridge = std::make_shared<SMCKernelBridge>();
            sensors = SensorDiscovery(bridge).discoverAll(mac->clock()->now());
            unavailable.clear();
        } catch (const SMCError& e) {
            unavailable = e.description();
        }
    }

    std::string frame() {
        openIfNeeded();
        const auto& profile = mac->profile();
        std::string out;
        out += "Brevanto on a simulated Mac: " + profile.displayName + " (" + profile.name + ")\n";
        out += "time " + Format::fixed(mac->elapsedSeconds(), 1) + " s   load CPU " +
               Format::fixed(mac->cpuLoad() * 100, 0) + "%  GPU " + Format::fixed(mac->gpuLoad() * 100, 0) +
               "%   ambient " + Format::fixed(mac->ambient(), 1) + " °C\n\n";
        if (!bridge) {
            out += "SMC unavailable: " + unavailable + " (retrying every second)\n";
            return out;
        }
        sensors = SensorDiscovery(bridge).refresh(std::move(sensors), mac->clock()->now());
        std::vector<SMCSensor> list = SensorDiscovery::sensorsOf(sensors);
        std::stable_sort(list.begin(), list.end(), [](const SMCSensor& a, const SMCSensor& b) {
            return a.sensorClass.value() < b.sensorClass.value();
        });
        out += "Sensors (" + Format::integer(static_cast<long long>(list.size())) + ")\n";
        out += "  " + left("NAME", 18) + left("KEY", 6) + left("CLASS", 13) + left("CATEGORY", 14) +
               right("VALUE", 11) + "\n";
        for (const auto& s : list) {
            out += "  " + left(s.name, 18) + left(s.key, 6) + left(s.sensorClass.rawValue(), 13) +
                   left(s.category.rawValue(), 14) + right(valueText(s), 11) + "\n";
        }
        const auto fans = SMCFanReader(bridge).allFans();
        out += "\nFans (" + Format::integer(static_cast<long long>(fans.size())) + ")\n";
        if (!fans.empty()) {
            out += "  " + left("FAN", 5) + right("CURRENT", 9) + right("TARGET", 9) + right("MINIMUM", 9) +
                   right("MAXIMUM", 9) + "  MODE\n";
        }
        for (const auto& f : fans) {
            out += "  " + left(Format::integer(f.id), 5) + right(f.currentRPMValid ? rpm(f.currentRPM) : "--", 9) +
                   right(rpm(f.targetRPM), 9) + right(rpm(f.minRPM), 9) + right(rpm(f.maxRPM), 9) + "  " +
                   (f.isManaged ? "forced" : "automatic") + "\n";
        }
        return out;
    }
};

}  // namespace

int main(int argc, char** argv) {
    bool once = false;
    std::optional<std::string> profile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--once") {
            once = true;
        } else if (arg == "--profile" && i + 1 < argc) {
            profile = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            return 0;
        } else {
            std::cerr << "brevanto: unknown argument \"" << arg << "\"\n" << usage();
            return 2;
        }
    }

    LiveView view;
    try {
        view.mac = sim::startSimulatedMac(std::make_shared<SystemContinuousClock>(), profile).mac;
    } catch (const sim::SimulationError& e) {
        std::cerr << "brevanto: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Every reader reports its own errors; this is the last guard, so the
        // program still ends with a message and an error status, not an abort.
        std::cerr << "brevanto: the simulated Mac could not start: " << e.what() << "\n";
        return 1;
    }

    if (once) {
        std::cout << view.frame();
        return 0;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    auto next = std::chrono::steady_clock::now();
    while (!stopRequested) {
        const std::string text = view.frame();
        std::cout << (terminal ? "\x1b[H\x1b[2J" : "\n") << text << std::flush;
        next += std::chrono::seconds(1);
        while (!stopRequested && std::chrono::steady_clock::now() < next) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return 0;
}
