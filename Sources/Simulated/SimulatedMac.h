#pragma once
// The simulated Mac: a machine profile brought to life. It answers the AppleSMC
// user client byte for byte (the 80-byte record, commands 5, 6, 8 and 9), runs
// the physics (a lumped thermal node per component, fans that chase their
// target), and offers tests and scenarios control over load, faults and time.
//
// Physics is integrated lazily: every access first brings the machine up to
// the injected clock's "now" in fixed steps on a grid that starts when the
// machine is built, so what a reader sees depends only on the clock and on the
// controls applied, never on how often it looks. Under a manual clock the
// machine is fully deterministic (the fans' measurement wobble comes from a
// seeded hash of the step number).
//
// The application's own user client is unprivileged: every write it sends is
// refused with 0x86. Only the simulated helper daemon changes fans, through
// the privileged calls below.
//
// Thread-safe: one lock guards the whole machine.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/SMCParamStruct.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/IOKit.h"
#include "Simulated/HostLoad.h"
#include "Simulated/MachineProfile.h"
#include "Simulated/Scenario.h"

namespace brevanto::sim {

// SMC answer codes beyond the three the application names.
inline constexpr std::uint8_t kSMCResultBadCommand = 0x82;
inline constexpr std::uint8_t kSMCResultKeySizeMismatch = 0x87;
inline constexpr std::uint8_t kSMCResultBadArgument = 0x89;
inline constexpr std::uint8_t kSMCResultKeyIndexRange = 0xB8;

enum class SMCPresence {
    present,               // the service exists and opens
    absent,                // no service; calls on connections made before fail
    heldByAnotherProgram,  // the service exists, opening it is refused (exclusive access)
};

struct FanReading {
    int index = 0;
    double currentRPM = 0;  // as the SMC reports it (with the measurement wobble)
    double targetRPM = 0;   // as the SMC reports it: the forced target, or the automatic one
    double minimumRPM = 0;
    double maximumRPM = 0;
    bool forced = false;
    bool stalled = false;
};

// Outcome of a privileged SMC operation: the kernel's return (non-zero when the
// SMC is absent) and the SMC's answer code.
struct PrivilegedResult {
    iokit::kern_return_t kernelReturn = iokit::kIOReturnSuccess;
    std::uint8_t smcResult = 0;
    bool ok() const { return kernelReturn == iokit::kIOReturnSuccess && smcResult == 0; }
};

struct SimulatedMacOptions {
    std::uint64_t seed = 0x5EED'B4E7'A270ULL;  // a scenario's "seed" wins
    // The host's CPU use when the load follows it; /proc/stat when empty.
    std::shared_ptr<HostLoadSource> hostLoad;
};

class SimulatedMac {
public:
    // Builds the machine at the clock's current time, settled at rest under an
    // idle load, or as the scenario sets it up (ambient, load, events at 0 s).
    // A scenario that names a fan or key the profile lacks raises SimulationError.
    SimulatedMac(MachineProfile profile, std::shared_ptr<MonotonicClock> clock, const Scenario* scenario = nullptr,
                 SimulatedMacOptions options = {});
    ~SimulatedMac();
    SimulatedMac(const SimulatedMac&) = delete;
    SimulatedMac& operator=(const SimulatedMac&) = delete;

    const MachineProfile& profile() const { return profile_; }
    const std::shared_ptr<MonotonicClock>& clock() const { return clock_; }
    // Seconds since the machine was built, by the injected clock.
    double elapsedSeconds() const;

    // ---- the AppleSMC user client (what the IOKit backend forwards) ----------

    // One structured call from the application's unprivileged client. Answers
    // the kernel's return: kIOReturnNoDevice while the SMC is absent, a
    // scripted call failure, else success with `answer` filled.
    iokit::kern_return_t userClientCall(const SMCParamStruct& request, SMCParamStruct& answer);
    SMCPresence smcPresence() const;
    // Bumped whenever the service goes away: connections opened before are dead.
    std::uint64_t serviceGeneration() const;
    struct ServiceState {
        SMCPresence presence;
        std::uint64_t generation;
    };
    // Both at one instant, for an open that must not race a scenario event.
    ServiceState serviceState() const;

    // ---- the helper daemon's privileged path --------------------------------
    // The daemon clamps targets to the fan's bounds itself; the SMC takes what
    // its key type can encode.

    iokit::kern_return_t privilegedCall(const SMCParamStruct& request, SMCParamStruct& answer);
    // F{i}Md = 1 and F{i}Tg = rpm, each written through the privileged client.
    PrivilegedResult setFanForced(int fan, double rpm);
    // F{i}Md = 0: the fan follows its automatic curve again.
    PrivilegedResult setFanAutomatic(int fan);
    // Every fan back to automatic; the first failure is answered.
    PrivilegedResult restoreAutomatic();

    // ---- controls (tests and scenarios) -------------------------------------

    // A constant load from now on; `gpu` defaults to a share of `cpu`.
    void setLoad(double cpu, std::optional<double> gpu = std::nullopt);
    // A scripted load whose time 0 is now.
    void setLoadScript(LoadScript script);
    // The load follows the host's CPU use, sampled at most every 0.5 s.
    void followHostLoad();
    void setAmbient(double celsius);
    void setSMCPresence(SMCPresence presence);
    // Reads (command 5) of `key` answer `result` until restored.
    void failKey(std::string_view key, std::uint8_t result = kSMCResultNotReadable);
    void restoreKey(std::string_view key);
    // Every call of the user client fails with `kernelReturn` until restored.
    void failCalls(iokit::kern_return_t kernelReturn = iokit::kIOReturnError);
    void restoreCalls();
    void setFanStalled(int fan, bool stalled);
    // Moves the injected clock, which must be a ManualClock (SimulationError otherwise).
    void advance(Duration d);
    void advanceSeconds(double s) { advance(durationFromSeconds(s)); }

    // ---- inspection ----------------------------------------------------------

    double temperature(std::string_view node) const;  // SimulationError for an unknown node
    double ambient() const;
    FanReading fan(int index) const;  // SimulationError for an unknown fan
    int fanCount() const { return static_cast<int>(profile_.fans.size()); }
    double cpuLoad() const;
    double gpuLoad() const;
    // The key's value as a read would decode it now; none for an unknown key or
    // one whose type the codec does not handle. Scripted failures do not apply.
    std::optional<double> keyValue(std::string_view key) const;
    // The profile's sysctl answers ("hw.perflevel0.physicalcpu", ...).
    std::optional<long long> sysctl(std::string_view name) const { return profile_.sysctlValue(name); }
    // Heat output of every node plus the fans' draw, W.
    double systemWatts() const;

private:
    struct FanState {
        double rpm = 0;
        double automaticTarget = 0;
        double forcedTarget = 0;
        bool forced = false;
        bool targetWritten = false;  // a target was written since the last return to automatic
        bool stalled = false;
    };
    enum class LoadMode { script, host };

    // Everything below is guarded by mutex_; *Locked functions expect it held.
    void syncLocked() const;
    void stepLocked() const;
    void settleLocked() const;
    void applyDueEventsLocked() const;
    void applyEventLocked(const ScenarioEvent& e) const;
    void setPresenceLocked(SMCPresence p) const;
    LoadPoint loadAtLocked(double t) const;
    double nodeWattsLocked(std::size_t node, const LoadPoint& load) const;
    double fanWattsLocked() const;
    double airflowLocked() const;
    double automaticTargetLocked(std::size_t fan) const;
    double effectiveTargetLocked(std::size_t fan) const;
    double reportedRPMLocked(std::size_t fan) const;
    double valueLocked(const KeySpec& key) const;
    std::vector<std::uint8_t> bytesLocked(const KeySpec& key) const;
    SMCParamStruct answerLocked(const SMCParamStruct& request, bool privileged);
    std::uint8_t writeLocked(const KeySpec& key, const std::uint8_t* bytes);
    PrivilegedResult writeValueLocked(std::string_view key, double value);
    const FanSpec& fanSpec(int index) const;
    double nowSeconds() const;

    const MachineProfile profile_;
    const std::shared_ptr<MonotonicClock> clock_;
    const Instant origin_;
    std::uint64_t seed_;
    std::vector<double> fanAlpha_;  // share of the gap to the target closed per step
    std::vector<std::vector<std::pair<std::size_t, double>>> neighbours_;  // per node: (node, W/K)
    mutable std::shared_ptr<HostLoadSource> hostSource_;
    std::vector<ScenarioEvent> events_;
    std::string scenarioOrigin_;

    // Lazily advanced state: mutable so const readers can bring it up to date.
    mutable std::mutex mutex_;
    mutable long long tick_ = 0;
    mutable std::vector<double> temps_;
    mutable std::vector<double> scratch_;
    mutable std::vector<FanState> fans_;
    mutable double ambient_;
    mutable LoadMode loadMode_ = LoadMode::script;
    mutable LoadScript script_;
    mutable double scriptStart_ = 0;  // seconds since origin
    mutable double hostLoad_ = 0.1;
    mutable std::optional<Instant> lastHostSample_;
    mutable std::size_t nextEvent_ = 0;
    mutable SMCPresence presence_ = SMCPresence::present;
    mutable std::uint64_t generation_ = 1;
    mutable std::map<std::uint32_t, std::uint8_t> keyFaults_;
    mutable iokit::kern_return_t callFault_ = iokit::kIOReturnSuccess;
    std::map<std::uint32_t, std::vector<std::uint8_t>> writtenConstants_;
};

}  // namespace brevanto::sim
