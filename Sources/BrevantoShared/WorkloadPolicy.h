#pragma once
// Which known heavy applications run, and the fan-floor boost they call for.
// Kept up to date by the workload observer from the workspace's launch and
// termination notifications.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

class WorkloadPolicy {
public:
    // Bundle-identifier prefix → boost (fan fraction). Built once, read-only.
    static const std::map<std::string, double>& heavyApps();

    // The largest boost among the rows whose prefix begins `bundleID` (plain,
    // case-sensitive comparison); 0 when none matches.
    static double boost(std::string_view bundleID);

    // One more instance of a heavy application; other identifiers are ignored.
    void appLaunched(const std::string& bundleID);
    // One instance fewer; the application stays counted while another instance
    // of it still runs. Nothing happens for an identifier that is not counted.
    void appTerminated(const std::string& bundleID);
    // Counts one instance for every heavy identifier of the list (the list names
    // each running instance). What was counted before is kept.
    void seed(const std::vector<std::string>& runningBundleIDs);

    // The largest boost among the running heavy applications (not their sum); 0
    // when none runs.
    double currentBoost() const;

    // Running heavy applications with the number of their running instances (each
    // count at least 1).
    const std::map<std::string, int>& running() const { return running_; }
    bool isRunning(const std::string& bundleID) const { return running_.count(bundleID) != 0; }

    // Equal when the same applications run with the same instance counts, however
    // the events that built them were ordered.
    bool operator==(const WorkloadPolicy&) const = default;

private:
    std::map<std::string, int> running_;
};

}  // namespace brevanto
