#pragma once
// Which known heavy applications run, and the fan-floor boost they call for.
// Kept up to date by the workload observer from the running applications and
// the workspace's launch and termination notifications.
//
// Running applications are tracked as instances, by process identifier: the
// instance a seed found and a launch notice about the same instance count
// once, and quitting one of two instances of an application keeps its boost.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

class WorkloadPolicy {
public:
    // One running instance of an application.
    struct Instance {
        std::string bundleID;
        std::int64_t pid = 0;
    };

    // Bundle-identifier prefix → boost (fan fraction). Built once, read-only.
    static const std::map<std::string, double>& heavyApps();

    // The largest boost among the rows whose prefix begins `bundleID` (plain,
    // case-sensitive comparison); 0 when none matches.
    static double boost(std::string_view bundleID);

    // An instance of an application started; only heavy applications are
    // counted, and an instance already counted stays counted once.
    void appLaunched(const std::string& bundleID, std::int64_t pid);
    // An instance ended; the application stays counted while another of its
    // instances runs. Nothing happens for an instance that is not counted.
    void appTerminated(const std::string& bundleID, std::int64_t pid);
    // Counts every heavy instance of the list (the applications running when
    // observation starts). What was counted before is kept.
    void seed(const std::vector<Instance>& running);

    // The largest boost among the running heavy applications (not their sum); 0
    // when none runs.
    double currentBoost() const;

    // Running heavy applications with the process identifiers of their running
    // instances (never an empty set).
    const std::map<std::string, std::set<std::int64_t>>& running() const { return running_; }
    bool isRunning(const std::string& bundleID) const { return running_.count(bundleID) != 0; }

    // Equal when the same instances run, however the events that built them were ordered.
    bool operator==(const WorkloadPolicy&) const = default;

private:
    std::map<std::string, std::set<std::int64_t>> running_;
};

}  // namespace brevanto
