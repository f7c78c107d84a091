#pragma once
// The sensors the user pinned to the top of the Sensors page, kept across
// restarts as one user-defaults entry: a JSON array of sensor ids. The store
// keeps no copy of the set; the engine holds it.
#include <memory>
#include <set>
#include <string>

#include "Platform/Foundation/UserDefaults.h"

namespace brevanto {

class PinnedSensorStore {
public:
    // The engine's entry.
    static constexpr std::string_view defaultStorageKey = "com.brevanto.pinnedSensorKeys";

    PinnedSensorStore(std::shared_ptr<UserDefaults> defaults, std::string storageKey);

    // The stored ids; empty when there is no entry or it does not decode (the bad
    // entry stays until the next save replaces it). Ids compare exactly.
    std::set<std::string> load() const;

    // Replaces the stored ids. When they cannot be encoded (an id that is not
    // UTF-8) nothing is written and the previous value stays.
    void save(const std::set<std::string>& keys) const;

    const std::string& storageKey() const { return storageKey_; }

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::string storageKey_;
};

}  // namespace brevanto
