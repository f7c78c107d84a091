/*
 * Tracks which heavy applications run, by bundle identifier and process id, and derives a
 * fan-floor boost from a fixed table of bundle-identifier prefixes. Launch, termination and seed
 * update running_, which holds only applications with a nonzero boost. currentBoost takes the
 * largest table boost among them.
 */
#include "BrevantoShared/WorkloadPolicy.h"

#include <algorithm>

namespace brevanto {

const std::map<std::string, double>& WorkloadPolicy::heavyApps() {
    // Other makers' applications, named by their own identifiers.
    static const std::map<std::string, double> table{
        {"com.apple.dt.Xcode", 0.45},
        {"com.apple.FinalCut", 0.55},
        {"org.blenderfoundation.blender", 0.55},
        {"com.adobe.PremierePro", 0.5},
        {"com.blackmagic-design.DaVinciResolve", 0.55},
    };
    return table;
}

double WorkloadPolicy::boost(std::string_view bundleID) {
    double best = 0.0;
    for (const auto& [prefix, value] : heavyApps()) {
        // Prefix match: "com.apple.FinalCutTrial" starts with "com.apple.FinalCut" and gets 0.55.
        if (bundleID.starts_with(prefix)) best = std::max(best, value);
    }
    return best;
}

void WorkloadPolicy::appLaunched(const std::string& bundleID, std::int64_t pid) {
    // Applications with no boost never enter running_. The set keeps a pid that is seeded and also
    // launched counted once.
    if (boost(bundleID) > 0) running_[bundleID].insert(pid);
}

void WorkloadPolicy::appTerminated(const std::string& bundleID, std::int64_t pid) {
    auto it = running_.find(bundleID);
    if (it == running_.end()) return;
    // Another instance of the same application keeps the boost alive.
    it->second.erase(pid);
    // Dropping the empty entry keeps isRunning accurate and running() free of empty sets.
    if (it->second.empty()) running_.erase(it);
}

void WorkloadPolicy::seed(const std::vector<Instance>& running) {
    for (const auto& instance : running) appLaunched(instance.bundleID, instance.pid);
}

double WorkloadPolicy::currentBoost() const {
    double best = 0.0;
    for (const auto& entry : running_) best = std::max(best, boost(entry.first));
    return best;
}

}  // namespace brevanto
