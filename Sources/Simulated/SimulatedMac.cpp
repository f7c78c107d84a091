/*
 * Simulates a Mac's thermal system and its SMC. Heat flows through a network of nodes, coupled to
 * each other and to ambient; fans lag toward an automatic-curve or forced target; and CPU and GPU
 * load come from a script or from the host. Time advances lazily: each public entry takes the
 * mutex and calls syncLocked, which integrates fixed steps up to the clock's now and applies
 * scenario events as their times pass. Key reads encode computed values into SMC bytes. The user
 * client and the privileged path share answerLocked, and only the privileged side may write.
 */
#include "Simulated/SimulatedMac.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BrevantoShared/FanKey.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Log.h"
#include "Simulated/SimulationError.h"

namespace brevanto::sim {
namespace {

// One physics step is 50 ms. The assert keeps this integer in agreement with kPhysicsStepSeconds,
// since syncLocked divides nanoseconds by it while the physics multiplies by kDt.
constexpr long long kStepNanoseconds = 50'000'000;
static_assert(kStepNanoseconds == static_cast<long long>(kPhysicsStepSeconds * 1e9));
constexpr double kDt = kPhysicsStepSeconds;
// A longer gap than this (a machine left alone for hours) is integrated over
// its last hour only: every node has settled long before.
constexpr long long kMaxCatchUpSteps = 60 * 60 * 20;
// The host's load is resampled at most this often, however often the simulation is read.
constexpr Duration kHostSampleInterval = std::chrono::milliseconds(500);
// The measured speed wobbles through a new random value every this many steps.
constexpr long long kWobbleKnotSteps = 10;
constexpr double kIdleCpuLoad = 0.1;

Log simulationLog() { return Log::category("simulation"); }

// Mixes all 64 input bits into the output, so nearby inputs such as consecutive knot numbers give
// unrelated values.
std::uint64_t splitmix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A value in [-1, 1] fixed by the seed, the fan and the knot number.
double knotNoise(std::uint64_t seed, std::size_t fan, long long knot) {
    // Folding in fan+1 and the knot keeps each fan's wobble independent of the others, and the
    // same seed repeats the same wobble from run to run.
    const std::uint64_t h =
        splitmix64(seed ^ splitmix64((fan + 1) * 0x632BE59BD9B4E019ULL ^ static_cast<std::uint64_t>(knot)));
    // The top 53 bits become a double in [0, 1), which is then scaled to [-1, 1).
    return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
}

// A physical sensor saturates at what its representation can carry.
double clampForType(double v, SMCDataType type) {
    // A non-finite computed value is reported as 0; any other value saturates at its type's range,
    // e.g. 20000 in fpe2 reads as 16383.75.
    if (!std::isfinite(v)) return 0;
    switch (type.kind()) {
    case SMCDataType::Kind::fpe2:
        return std::clamp(v, 0.0, 16383.75);
    case SMCDataType::Kind::sp78:
        return std::clamp(v, -128.0, 127.99609375);
    case SMCDataType::Kind::ui8:
        return std::clamp(v, 0.0, 255.0);
    case SMCDataType::Kind::ui16:
        return std::clamp(v, 0.0, 65535.0);
    case SMCDataType::Kind::ui32:
        return std::clamp(v, 0.0, 4294967295.0);
    case SMCDataType::Kind::flt:
        return std::clamp(v, -3.0e38, 3.0e38);
    case SMCDataType::Kind::flag:
    case SMCDataType::Kind::other:
        return v;
    }
    return v;
}

double curveAt(const std::vector<FanCurvePoint>& curve, double celsius) {
    // The curve must hold at least one point, in ascending celsius. Below the first point and
    // above the last, it holds their RPM. Between points it interpolates: with (40, 1200) and (80,
    // 5000), 60 °C gives 1200 + 3800 × 20 / 40 = 3100.
    if (celsius <= curve.front().celsius) return curve.front().rpm;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        if (celsius <= curve[i].celsius) {
            const auto& a = curve[i - 1];
            const auto& b = curve[i];
            return a.rpm + (b.rpm - a.rpm) * (celsius - a.celsius) / (b.celsius - a.celsius);
        }
    }
    return curve.back().rpm;
}

std::string presenceText(SMCPresence p) {
    switch (p) {
    case SMCPresence::present:
        return "present";
    case SMCPresence::absent:
        return "absent";
    case SMCPresence::heldByAnotherProgram:
        return "held by another program";
    }
    return "";
}

}  // namespace

SimulatedMac::SimulatedMac(MachineProfile profile, std::shared_ptr<MonotonicClock> clock, const Scenario* scenario,
                           SimulatedMacOptions options)
    : profile_(std::move(profile)),
      clock_(std::move(clock)),
      origin_(clock_ ? clock_->now() : Instant{0}),
      seed_(options.seed),
      hostSource_(std::move(options.hostLoad)),
      ambient_(profile_.ambientCelsius) {
    // The initializer of origin_ tests the clock, so a null clock reaches this throw instead of
    // being dereferenced.
    if (!clock_) throw SimulationError("a simulated Mac needs a clock");
    // Couplings become per-node neighbour lists for settleLocked; stepLocked walks the couplings
    // directly.
    neighbours_.resize(profile_.nodes.size());
    for (const auto& c : profile_.couplings) {
        neighbours_[c.a].emplace_back(c.b, c.conductance);
        neighbours_[c.b].emplace_back(c.a, c.conductance);
    }
    // This is the exact per-step decay factor of a first-order lag. With a 1 s time constant,
    // alpha = 1 − e^(−0.05) ≈ 0.049, so the speed closes about 4.9% of its gap each step.
    for (const auto& f : profile_.fans) fanAlpha_.push_back(1.0 - std::exp(-kDt / f.timeConstant));
    temps_.assign(profile_.nodes.size(), ambient_);
    scratch_.assign(profile_.nodes.size(), 0.0);
    fans_.assign(profile_.fans.size(), FanState{});
    // Without a scenario the machine idles at a constant load until a control changes it.
    script_ = LoadScript::constant(kIdleCpuLoad, kIdleCpuLoad * kGpuShareOfCpuLoad);

    if (scenario) {
        const std::string& origin = scenario->origin;
        if (scenario->profile != profile_.name) {
            throw SimulationError(origin + ": runs machine profile \"" + scenario->profile + "\", not \"" +
                                  profile_.name + "\"");
        }
        // Fan and key references are checked once here, so applyEventLocked can later index fans_
        // and build key codes without checks.
        for (std::size_t i = 0; i < scenario->events.size(); ++i) {
            const auto& e = scenario->events[i];
            const std::string where =
                origin + ", event at " + Format::shortest(e.at) + " s (" + std::string(actionName(e.action)) + ")";
            if ((e.action == ScenarioAction::stallFan || e.action == ScenarioAction::unstallFan) &&
                e.fan >= fanCount()) {
                throw SimulationError(where + ": names fan " + Format::integer(e.fan) + ", but machine profile \"" +
                                      profile_.name + "\" has " + Format::integer(fanCount()) + " fans");
            }
            if ((e.action == ScenarioAction::failKey || e.action == ScenarioAction::restoreKey) &&
                !profile_.key(e.key)) {
                throw SimulationError(where + ": names key \"" + e.key + "\", which machine profile \"" +
                                      profile_.name + "\" does not have");
            }
        }
        scenarioOrigin_ = origin;
        if (scenario->seed) seed_ = *scenario->seed;
        if (scenario->ambientCelsius) ambient_ = *scenario->ambientCelsius;
        // A scenario without a load script follows the host's real CPU load.
        if (scenario->load) {
            script_ = *scenario->load;
        } else {
            loadMode_ = LoadMode::host;
        }
        events_ = scenario->events;
        // Temperatures are reset here because the scenario may have changed ambient_ after the
        // first assignment.
        temps_.assign(profile_.nodes.size(), ambient_);
    }

    std::lock_guard lock(mutex_);
    // Host load comes from differences between successive samples. A baseline is therefore taken
    // now, and lastHostSample_ is set so that syncLocked waits a full interval before sampling
    // again.
    if (loadMode_ == LoadMode::host) {
        if (!hostSource_) hostSource_ = std::make_shared<ProcStatLoad>();
        (void)hostSource_->sample();  // the baseline for the first difference
        lastHostSample_ = origin_;
    }
    // Events due at time zero are applied before settling, so the starting steady state already
    // reflects them, e.g. an initial ambient or load change.
    applyDueEventsLocked();
    settleLocked();
}

SimulatedMac::~SimulatedMac() = default;

// Clamped so that a clock read from before the origin gives 0, not a negative time.
double SimulatedMac::nowSeconds() const { return std::max(0.0, seconds(clock_->now() - origin_)); }

double SimulatedMac::elapsedSeconds() const { return nowSeconds(); }

// ---- physics ----------------------------------------------------------------

void SimulatedMac::syncLocked() const {
    // Time is kept as a whole number of steps since the origin. For example, 1.23 s elapsed gives
    // a target of 24 steps, and the leftover 30 ms waits for a later call.
    const Instant now = clock_->now();
    const long long elapsed = std::max<long long>(0, (now - origin_).count());
    const long long target = elapsed / kStepNanoseconds;
    // The host is sampled once per sync, not once per step, so all steps of one catch-up share one
    // host load.
    if (loadMode_ == LoadMode::host && (!lastHostSample_ || now - *lastHostSample_ >= kHostSampleInterval)) {
        if (auto s = hostSource_->sample()) hostLoad_ = *s;
        lastHostSample_ = now;
    }
    // After a long gap only the last hour (60 × 60 × 20 = 72000 steps) is simulated. Jumping tick_
    // forward skips steps, so events whose times fell in the skipped part are applied here, in
    // order, before stepping.
    if (target - tick_ > kMaxCatchUpSteps) {
        tick_ = target - kMaxCatchUpSteps;
        applyDueEventsLocked();
    }
    while (tick_ < target) stepLocked();
}

LoadPoint SimulatedMac::loadAtLocked(double t) const {
    if (loadMode_ == LoadMode::host) return {t, hostLoad_, hostLoad_ * kGpuShareOfCpuLoad};
    // Script time runs from when the script was set and is never negative.
    return script_.at(std::max(0.0, t - scriptStart_));
}

double SimulatedMac::nodeWattsLocked(std::size_t node, const LoadPoint& load) const {
    const auto& n = profile_.nodes[node];
    double l = 0;
    switch (n.load) {
    case LoadChannel::none:
        l = 0;
        break;
    case LoadChannel::cpu:
        l = load.cpu;
        break;
    case LoadChannel::gpu:
        l = load.gpu;
        break;
    }
    l = std::clamp(l, 0.0, 1.0);
    // Above its throttle temperature a node sheds 9% of its load per degree, down to a floor of
    // 10%. For example, 5 °C over scales the load by 0.55.
    if (n.throttleCelsius && temps_[node] > *n.throttleCelsius) {
        l *= std::max(0.1, 1.0 - 0.09 * (temps_[node] - *n.throttleCelsius));
    }
    // pow is skipped for the linear exponent 1.
    return n.idleWatts + n.loadWatts * (n.loadExponent == 1 ? l : std::pow(l, n.loadExponent));
}

double SimulatedMac::fanWattsLocked() const {
    double w = 0;
    for (std::size_t i = 0; i < fans_.size(); ++i) {
        // Fan power grows with the cube of the speed share, so a fan at half its maximum draws one
        // eighth of its watts.
        const double share = std::clamp(fans_[i].rpm / profile_.fans[i].maximumRPM, 0.0, 1.0);
        w += profile_.fans[i].watts * share * share * share;
    }
    return w;
}

// Share of the fans' combined maximum airflow, 0 to 1.
double SimulatedMac::airflowLocked() const {
    double rpm = 0;
    double max = 0;
    for (std::size_t i = 0; i < fans_.size(); ++i) {
        rpm += fans_[i].rpm;
        max += profile_.fans[i].maximumRPM;
    }
    // A profile with no fans has no airflow, rather than dividing by zero.
    return max > 0 ? std::clamp(rpm / max, 0.0, 1.0) : 0.0;
}

double SimulatedMac::automaticTargetLocked(std::size_t fan) const {
    const auto& spec = profile_.fans[fan];
    return curveAt(spec.automaticCurve, temps_[spec.controlNode]);
}

double SimulatedMac::effectiveTargetLocked(std::size_t fan) const {
    const auto& f = fans_[fan];
    // A stalled fan heads to 0 whatever it is told. A forced target is clamped to 0 and the fan's
    // maximum, so it may sit below the fan's minimum.
    if (f.stalled) return 0;
    if (f.forced) return std::clamp(f.forcedTarget, 0.0, profile_.fans[fan].maximumRPM);
    return f.automaticTarget;
}

void SimulatedMac::stepLocked() const {
    // Load is read at the step's own time rather than the wall clock, so replaying the same steps
    // gives the same result.
    const LoadPoint load = loadAtLocked(static_cast<double>(tick_) * kDt);
    const double airflow = airflowLocked();
    const std::size_t n = temps_.size();
    // All net heat flows are gathered in scratch_ before any temperature changes, so every node in
    // this step sees the same previous temperatures (an explicit Euler step).
    for (std::size_t i = 0; i < n; ++i) {
        const auto& node = profile_.nodes[i];
        // A node's conductance to ambient rises with airflow, and the airflow used here comes from
        // the previous step's fan speeds.
        const double g = node.conductance + node.airflowConductance * airflow;
        scratch_[i] = nodeWattsLocked(i, load) - g * (temps_[i] - ambient_);
    }
    for (const auto& c : profile_.couplings) {
        // Each coupling moves heat from the hotter node to the cooler one in equal and opposite
        // amounts, so coupling neither creates nor loses energy.
        const double flux = c.conductance * (temps_[c.a] - temps_[c.b]);
        scratch_[c.a] -= flux;
        scratch_[c.b] += flux;
    }
    for (std::size_t f = 0; f < fans_.size(); ++f) {
        fans_[f].automaticTarget = automaticTargetLocked(f);
        const double target = effectiveTargetLocked(f);
        // Fans move after the flows were computed, so their new speed first affects temperatures
        // on the next step.
        fans_[f].rpm += (target - fans_[f].rpm) * fanAlpha_[f];
        if (std::abs(target - fans_[f].rpm) < 0.5) fans_[f].rpm = target;  // arrived; no endless tail
    }
    for (std::size_t i = 0; i < n; ++i) temps_[i] += kDt * scratch_[i] / profile_.nodes[i].capacity;
    ++tick_;
    // Events are applied after each step, so an event at time t takes effect from the first step
    // whose time reaches t.
    applyDueEventsLocked();
}

// Solves for the steady state under the current load, fans included, so a new
// machine starts warm and quiet rather than at ambient.
void SimulatedMac::settleLocked() const {
    // Fans first jump straight to their targets, so the first temperature pass already sees
    // realistic airflow.
    const LoadPoint load = loadAtLocked(static_cast<double>(tick_) * kDt);
    for (std::size_t f = 0; f < fans_.size(); ++f) {
        fans_[f].automaticTarget = automaticTargetLocked(f);
        fans_[f].rpm = effectiveTargetLocked(f);
    }
    for (int iteration = 0; iteration < 20000; ++iteration) {
        const double airflow = airflowLocked();
        double change = 0;
        // Each node is set to the temperature at which its heat in equals its heat out, given its
        // neighbours: (P + g·ambient + Σk·T_other) / (g + Σk). Updating in place lets later nodes
        // use the values just computed.
        for (std::size_t i = 0; i < temps_.size(); ++i) {
            const auto& node = profile_.nodes[i];
            const double g = node.conductance + node.airflowConductance * airflow;
            double num = nodeWattsLocked(i, load) + g * ambient_;
            double den = g;
            for (const auto& [other, k] : neighbours_[i]) {
                num += k * temps_[other];
                den += k;
            }
            const double t = num / den;
            change = std::max(change, std::abs(t - temps_[i]));
            temps_[i] = t;
        }
        for (std::size_t f = 0; f < fans_.size(); ++f) {
            fans_[f].automaticTarget = automaticTargetLocked(f);
            // Each fan moves only halfway toward its target per pass. This damps the loop in which
            // temperature sets the automatic target and fan speed sets airflow.
            const double next = 0.5 * (fans_[f].rpm + effectiveTargetLocked(f));
            // Fan change is measured as a share of the fan's maximum, so it can share one
            // threshold with temperature change in degrees.
            change = std::max(change, std::abs(next - fans_[f].rpm) / profile_.fans[f].maximumRPM);
            fans_[f].rpm = next;
        }
        // Stops once nothing moved by more than 1e-9, or after 20000 passes in any case.
        if (change < 1e-9) break;
    }
}

double SimulatedMac::reportedRPMLocked(std::size_t fan) const {
    const double rpm = fans_[fan].rpm;
    const double jitter = profile_.fans[fan].jitterRPM;
    // With zero jitter, or a stopped fan below 1 RPM, the plain speed is reported, so an idle fan
    // never reads a few RPM.
    if (jitter <= 0 || rpm < 1) return std::max(0.0, rpm);
    // Noise is fixed at knots every 10 steps (0.5 s) and blended linearly between them. At tick
    // 23, the knot is 2 and u = 0.3, giving 70% of knot 2's value plus 30% of knot 3's.
    const long long knot = tick_ / kWobbleKnotSteps;
    const double u = static_cast<double>(tick_ % kWobbleKnotSteps) / kWobbleKnotSteps;
    const double noise = knotNoise(seed_, fan, knot) * (1 - u) + knotNoise(seed_, fan, knot + 1) * u;
    return std::max(0.0, rpm + jitter * noise);
}

// ---- scenario events -----------------------------------------------------------

void SimulatedMac::applyDueEventsLocked() const {
    // The 1e-9 allowance stops rounding in tick × 0.05 from delaying an event by one step. Events
    // must be in time order, because the loop stops at the first one not yet due.
    const double t = static_cast<double>(tick_) * kDt + 1e-9;
    while (nextEvent_ < events_.size() && events_[nextEvent_].at <= t) applyEventLocked(events_[nextEvent_++]);
}

void SimulatedMac::applyEventLocked(const ScenarioEvent& e) const {
    simulationLog().notice("scenario event at %{public}s s: %{public}s", Format::shortest(e.at),
                           std::string(actionName(e.action)));
    switch (e.action) {
    case ScenarioAction::smcPresent:
        setPresenceLocked(SMCPresence::present);
        break;
    case ScenarioAction::smcAbsent:
        setPresenceLocked(SMCPresence::absent);
        break;
    case ScenarioAction::smcHeldByAnotherProgram:
        setPresenceLocked(SMCPresence::heldByAnotherProgram);
        break;
    case ScenarioAction::stallFan:
        fans_[static_cast<std::size_t>(e.fan)].stalled = true;
        break;
    case ScenarioAction::unstallFan:
        fans_[static_cast<std::size_t>(e.fan)].stalled = false;
        break;
    case ScenarioAction::failKey:
        // The fault is keyed by the four-character code; reads of that key answer e.result until
        // the key is restored.
        keyFaults_[FourCC::code(e.key)] = e.result;
        break;
    case ScenarioAction::restoreKey:
        keyFaults_.erase(FourCC::code(e.key));
        break;
    case ScenarioAction::failCalls:
        callFault_ = e.kernelReturn;
        break;
    case ScenarioAction::restoreCalls:
        callFault_ = iokit::kIOReturnSuccess;
        break;
    case ScenarioAction::setAmbient:
        ambient_ = e.celsius;
        break;
    case ScenarioAction::setLoad:
        loadMode_ = LoadMode::script;
        // When the event gives no GPU share, it defaults to the CPU load times kGpuShareOfCpuLoad.
        script_ = LoadScript::constant(e.cpu, e.gpu.value_or(e.cpu * kGpuShareOfCpuLoad));
        scriptStart_ = e.at;
        break;
    case ScenarioAction::followHostLoad:
        loadMode_ = LoadMode::host;
        if (!hostSource_) hostSource_ = std::make_shared<ProcStatLoad>();
        break;
    }
}

void SimulatedMac::setPresenceLocked(SMCPresence p) const {
    // Only a change into absent bumps the generation. Connections opened before it stay dead even
    // after the SMC returns, whereas being held by another program does not end them.
    if (p == SMCPresence::absent && presence_ != SMCPresence::absent) ++generation_;
    if (p != presence_) simulationLog().notice("AppleSMC service now %{public}s", presenceText(p));
    presence_ = p;
}

// ---- key values ------------------------------------------------------------------

double SimulatedMac::valueLocked(const KeySpec& key) const {
    const ValueSource& s = key.source;
    auto watts = [&] {
        const LoadPoint load = loadAtLocked(static_cast<double>(tick_) * kDt);
        double w = 0;
        // With allNodes, the whole-system power includes fan power; with a node list, only those
        // nodes count.
        if (s.allNodes) {
            for (std::size_t i = 0; i < temps_.size(); ++i) w += nodeWattsLocked(i, load);
            w += fanWattsLocked();
        } else {
            for (auto i : s.nodes) w += nodeWattsLocked(i, load);
        }
        return w;
    };
    switch (s.kind) {
    case ValueSourceKind::constant:
        return s.value;
    case ValueSourceKind::thermal:
        return temps_[s.node] + s.offset;
    case ValueSourceKind::fan: {
        const auto i = static_cast<std::size_t>(s.fan);
        const auto& spec = profile_.fans[i];
        switch (s.field) {
        case FanField::current:
            return reportedRPMLocked(i);
        case FanField::minimum:
            return spec.minimumRPM;
        case FanField::maximum:
            return spec.maximumRPM;
        case FanField::target:
            // The target key reads the forced target while the fan is forced, and otherwise what
            // the automatic curve asks.
            return fans_[i].forced ? fans_[i].forcedTarget : fans_[i].automaticTarget;
        case FanField::mode:
            return fans_[i].forced ? 1 : 0;
        }
        return 0;
    }
    case ValueSourceKind::fanCount:
        return static_cast<double>(profile_.fans.size());
    case ValueSourceKind::keyCount:
        return static_cast<double>(profile_.keys.size());
    case ValueSourceKind::power:
        return watts();
    case ValueSourceKind::voltage:
        return s.nominal - s.droop * std::clamp(loadAtLocked(static_cast<double>(tick_) * kDt).cpu, 0.0, 1.0);
    case ValueSourceKind::current:
        // Current is the power divided by the source's fixed voltage.
        return watts() / s.volts;
    }
    return 0;
}

std::vector<std::uint8_t> SimulatedMac::bytesLocked(const KeySpec& key) const {
    // A value written to a constant key overrides the profile's value for every later read.
    if (auto it = writtenConstants_.find(key.code); it != writtenConstants_.end()) return it->second;
    if (key.source.kind == ValueSourceKind::constant && key.source.bytes) return *key.source.bytes;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = SMCDataCodec::encode(clampForType(valueLocked(key), key.type), key.type);
    } catch (const SMCCodecError&) {
        bytes.clear();  // cannot happen for a loaded profile: computed keys have codec types
    }
    // Encoded bytes are padded with zeros, or cut, to the key's declared size.
    bytes.resize(key.size, 0);
    return bytes;
}

// ---- the wire -----------------------------------------------------------------------

SMCParamStruct SimulatedMac::answerLocked(const SMCParamStruct& request, bool privileged) {
    SMCParamStruct answer;
    switch (request.data8) {
    case static_cast<std::uint8_t>(SMCCommand::readKeyInfo): {
        const KeySpec* key = profile_.key(request.key);
        if (!key) {
            answer.result = kSMCResultKeyNotFound;
            break;
        }
        answer.keyInfo.dataSize = key->size;
        answer.keyInfo.dataType = key->typeCode;
        answer.keyInfo.dataAttributes = key->attributes;
        break;
    }
    case static_cast<std::uint8_t>(SMCCommand::readBytes): {
        // Read checks run in this order: unknown key, injected key fault, unreadable key, size
        // mismatch, then type. A request type of 0 accepts any type.
        const KeySpec* key = profile_.key(request.key);
        if (!key) {
            answer.result = kSMCResultKeyNotFound;
        } else if (auto fault = keyFaults_.find(key->code); fault != keyFaults_.end()) {
            answer.result = fault->second;
        } else if (!key->readable) {
            answer.result = kSMCResultNotReadable;
        } else if (request.keyInfo.dataSize != key->size) {
            answer.result = kSMCResultKeySizeMismatch;
        } else if (request.keyInfo.dataType != 0 && request.keyInfo.dataType != key->typeCode) {
            answer.result = kSMCResultBadArgument;
        } else {
            answer.setValueBytes(bytesLocked(*key));
        }
        break;
    }
    case static_cast<std::uint8_t>(SMCCommand::writeBytes): {
        // The application's own client has no right to write anything.
        if (!privileged) {
            answer.result = kSMCResultNotWritable;
            break;
        }
        // After the privilege check, writes test in order: unknown key, not writable, size (which
        // must also fit the request's buffer), then an exact type match. Here a type of 0 is not a
        // wildcard.
        const KeySpec* key = profile_.key(request.key);
        if (!key) {
            answer.result = kSMCResultKeyNotFound;
        } else if (!key->writable) {
            answer.result = kSMCResultNotWritable;
        } else if (request.keyInfo.dataSize != key->size || key->size > SMCParamStruct::kBytesCapacity) {
            answer.result = kSMCResultKeySizeMismatch;
        } else if (request.keyInfo.dataType != key->typeCode) {
            answer.result = kSMCResultBadArgument;
        } else {
            answer.result = writeLocked(*key, request.bytes);
        }
        break;
    }
    case static_cast<std::uint8_t>(SMCCommand::getKeyFromIndex):
        // Keys are enumerated in profile order; an index at or past the count answers the
        // index-range result.
        if (request.data32 < profile_.keys.size()) {
            answer.key = profile_.keys[request.data32].code;
        } else {
            answer.result = kSMCResultKeyIndexRange;
        }
        break;
    default:
        answer.result = kSMCResultBadCommand;
        break;
    }
    return answer;
}

std::uint8_t SimulatedMac::writeLocked(const KeySpec& key, const std::uint8_t* bytes) {
    std::vector<std::uint8_t> value(bytes, bytes + key.size);
    // Constant keys store the raw bytes as given. Apart from them, only fan target and mode keys
    // accept writes, and those are decoded through the key's type.
    if (key.source.kind == ValueSourceKind::constant) {
        writtenConstants_[key.code] = std::move(value);
        return kSMCResultSuccess;
    }
    if (key.source.kind != ValueSourceKind::fan) return kSMCResultNotWritable;
    double v = 0;
    try {
        v = SMCDataCodec::decode(value, key.type);
    } catch (const SMCCodecError&) {
        return kSMCResultBadArgument;
    }
    // Negative or non-finite decoded values are refused before they reach fan state.
    if (!std::isfinite(v) || v < 0) return kSMCResultBadArgument;
    FanState& fan = fans_[static_cast<std::size_t>(key.source.fan)];
    if (key.source.field == FanField::target) {
        fan.forcedTarget = v;
        fan.targetWritten = true;
    } else if (key.source.field == FanField::mode) {
        const bool forced = v != 0;
        // Entering forced mode without a written target copies the automatic target, so the fan
        // holds its current aim instead of dropping to 0. Leaving forced mode forgets any written
        // target, so the next forced entry starts again from the automatic target.
        if (forced && !fan.forced && !fan.targetWritten) fan.forcedTarget = fan.automaticTarget;
        if (!forced) fan.targetWritten = false;
        fan.forced = forced;
    } else {
        return kSMCResultNotWritable;
    }
    return kSMCResultSuccess;
}

iokit::kern_return_t SimulatedMac::userClientCall(const SMCParamStruct& request, SMCParamStruct& answer) {
    std::lock_guard lock(mutex_);
    syncLocked();
    // The user client is subject to injected call faults; privilegedCall below skips them and may
    // write.
    if (presence_ == SMCPresence::absent) return iokit::kIOReturnNoDevice;
    if (callFault_ != iokit::kIOReturnSuccess) return callFault_;
    answer = answerLocked(request, false);
    return iokit::kIOReturnSuccess;
}

iokit::kern_return_t SimulatedMac::privilegedCall(const SMCParamStruct& request, SMCParamStruct& answer) {
    std::lock_guard lock(mutex_);
    syncLocked();
    if (presence_ == SMCPresence::absent) return iokit::kIOReturnNoDevice;
    answer = answerLocked(request, true);
    return iokit::kIOReturnSuccess;
}

SMCPresence SimulatedMac::smcPresence() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    return presence_;
}

SimulatedMac::ServiceState SimulatedMac::serviceState() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    return {presence_, generation_};
}

std::uint64_t SimulatedMac::serviceGeneration() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    return generation_;
}

// Returns the IOKit status and the SMC result separately. An absent SMC is an IOKit failure, while
// an unknown key or an unencodable value is a successful call with a failing SMC result. The write
// goes through answerLocked, so the same checks apply as on the wire.
PrivilegedResult SimulatedMac::writeValueLocked(std::string_view name, double value) {
    if (presence_ == SMCPresence::absent) return {iokit::kIOReturnNoDevice, 0};
    const KeySpec* key = profile_.key(name);
    if (!key) return {iokit::kIOReturnSuccess, kSMCResultKeyNotFound};
    SMCParamStruct request;
    request.key = key->code;
    request.keyInfo.dataSize = key->size;
    request.keyInfo.dataType = key->typeCode;
    request.setCommand(SMCCommand::writeBytes);
    try {
        request.setValueBytes(SMCDataCodec::encode(value, key->type));
    } catch (const SMCCodecError&) {
        return {iokit::kIOReturnSuccess, kSMCResultBadArgument};
    }
    return {iokit::kIOReturnSuccess, answerLocked(request, true).result};
}

const FanSpec& SimulatedMac::fanSpec(int index) const {
    if (index < 0 || index >= fanCount()) {
        throw SimulationError("machine profile \"" + profile_.name + "\" has no fan " + Format::integer(index));
    }
    return profile_.fans[static_cast<std::size_t>(index)];
}

PrivilegedResult SimulatedMac::setFanForced(int fan, double rpm) {
    std::lock_guard lock(mutex_);
    syncLocked();
    // Indices outside 0 to 9 answer key-not-found without building a key name.
    if (fan < 0 || fan > 9) return {iokit::kIOReturnSuccess, kSMCResultKeyNotFound};
    // Mode is written first and the target second; a failed mode write returns before the target
    // is touched.
    PrivilegedResult r = writeValueLocked(FanKey::mode(fan), 1);
    if (!r.ok()) return r;
    return writeValueLocked(FanKey::target(fan), rpm);
}

PrivilegedResult SimulatedMac::setFanAutomatic(int fan) {
    std::lock_guard lock(mutex_);
    syncLocked();
    if (fan < 0 || fan > 9) return {iokit::kIOReturnSuccess, kSMCResultKeyNotFound};
    return writeValueLocked(FanKey::mode(fan), 0);
}

PrivilegedResult SimulatedMac::restoreAutomatic() {
    std::lock_guard lock(mutex_);
    syncLocked();
    PrivilegedResult first;
    // Every fan is tried even after one fails, and the first failure is what the caller sees.
    for (int i = 0; i < fanCount(); ++i) {
        PrivilegedResult r = writeValueLocked(FanKey::mode(i), 0);
        if (first.ok() && !r.ok()) first = r;
    }
    return first;
}

// ---- controls ---------------------------------------------------------------------------

void SimulatedMac::setLoad(double cpu, std::optional<double> gpu) {
    // The checks are written as negated ranges so that NaN is refused too.
    if (!(cpu >= 0 && cpu <= 1) || (gpu && !(*gpu >= 0 && *gpu <= 1))) {
        throw SimulationError("a load is a fraction from 0 to 1");
    }
    std::lock_guard lock(mutex_);
    syncLocked();
    loadMode_ = LoadMode::script;
    script_ = LoadScript::constant(cpu, gpu.value_or(cpu * kGpuShareOfCpuLoad));
    // Script time restarts at the current step.
    scriptStart_ = static_cast<double>(tick_) * kDt;
}

void SimulatedMac::setLoadScript(LoadScript script) {
    if (script.points.empty()) throw SimulationError("a load script needs at least one point");
    std::lock_guard lock(mutex_);
    syncLocked();
    loadMode_ = LoadMode::script;
    script_ = std::move(script);
    scriptStart_ = static_cast<double>(tick_) * kDt;
}

void SimulatedMac::followHostLoad() {
    std::lock_guard lock(mutex_);
    syncLocked();
    if (!hostSource_) hostSource_ = std::make_shared<ProcStatLoad>();
    // A baseline sample is taken only when switching into host mode, so the first difference
    // starts from now rather than from a stale sample.
    if (loadMode_ != LoadMode::host) {
        (void)hostSource_->sample();
        lastHostSample_ = clock_->now();
    }
    loadMode_ = LoadMode::host;
}

void SimulatedMac::setAmbient(double celsius) {
    if (!std::isfinite(celsius)) throw SimulationError("the ambient temperature must be a number");
    std::lock_guard lock(mutex_);
    syncLocked();
    ambient_ = celsius;
}

void SimulatedMac::setSMCPresence(SMCPresence presence) {
    std::lock_guard lock(mutex_);
    syncLocked();
    setPresenceLocked(presence);
}

void SimulatedMac::failKey(std::string_view key, std::uint8_t result) {
    const KeySpec* spec = profile_.key(key);
    if (!spec) {
        throw SimulationError("machine profile \"" + profile_.name + "\" has no key \"" + std::string(key) + "\"");
    }
    std::lock_guard lock(mutex_);
    syncLocked();
    keyFaults_[spec->code] = result;
}

void SimulatedMac::restoreKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    syncLocked();
    // A name that is not four characters cannot be a fault key and is ignored.
    if (key.size() == 4) keyFaults_.erase(FourCC::code(key));
}

void SimulatedMac::failCalls(iokit::kern_return_t kernelReturn) {
    std::lock_guard lock(mutex_);
    syncLocked();
    callFault_ = kernelReturn;
}

void SimulatedMac::restoreCalls() { failCalls(iokit::kIOReturnSuccess); }

// fanSpec throws for an unknown fan before any lock is taken.
void SimulatedMac::setFanStalled(int fan, bool stalled) {
    (void)fanSpec(fan);
    std::lock_guard lock(mutex_);
    syncLocked();
    fans_[static_cast<std::size_t>(fan)].stalled = stalled;
}

void SimulatedMac::advance(Duration d) {
    ManualClock* manual = clock_->asManual();
    // Time moves by hand only through a ManualClock; with any other clock this throws.
    if (!manual) throw SimulationError("time moves by hand only under a manual clock");
    manual->advance(d);
}

// ---- inspection -----------------------------------------------------------------------------

double SimulatedMac::temperature(std::string_view node) const {
    auto i = profile_.nodeIndex(node);
    if (!i) {
        throw SimulationError("machine profile \"" + profile_.name + "\" has no thermal node \"" + std::string(node) +
                              "\"");
    }
    std::lock_guard lock(mutex_);
    syncLocked();
    return temps_[*i];
}

double SimulatedMac::ambient() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    return ambient_;
}

FanReading SimulatedMac::fan(int index) const {
    const FanSpec& spec = fanSpec(index);
    std::lock_guard lock(mutex_);
    syncLocked();
    const auto i = static_cast<std::size_t>(index);
    const FanState& f = fans_[i];
    return FanReading{index,           reportedRPMLocked(i), f.forced ? f.forcedTarget : f.automaticTarget,
                      spec.minimumRPM, spec.maximumRPM,      f.forced,
                      f.stalled};
}

double SimulatedMac::cpuLoad() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    return loadAtLocked(static_cast<double>(tick_) * kDt).cpu;
}

double SimulatedMac::gpuLoad() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    return loadAtLocked(static_cast<double>(tick_) * kDt).gpu;
}

std::optional<double> SimulatedMac::keyValue(std::string_view key) const {
    const KeySpec* spec = profile_.key(key);
    // Keys whose type has no value size, and values the codec cannot decode, answer none.
    if (!spec || spec->type.valueSize() == 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    syncLocked();
    try {
        return SMCDataCodec::decode(bytesLocked(*spec), spec->type);
    } catch (const SMCCodecError&) {
        return std::nullopt;
    }
}

// This is the same sum as the all-nodes power key: every node's watts plus fan power.
double SimulatedMac::systemWatts() const {
    std::lock_guard lock(mutex_);
    syncLocked();
    const LoadPoint load = loadAtLocked(static_cast<double>(tick_) * kDt);
    double w = fanWattsLocked();
    for (std::size_t i = 0; i < temps_.size(); ++i) w += nodeWattsLocked(i, load);
    return w;
}

}  // namespace brevanto::sim
