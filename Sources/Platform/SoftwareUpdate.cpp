/*
 * Keeps two process-wide registries, each guarded by its own mutex: the factory that makes the
 * updater controller, and a key-to-string table of main-bundle information. ScopedBundleInfoEntry
 * overrides one entry for its lifetime and puts back what was there before.
 */
#include "Platform/SoftwareUpdate.h"

#include <map>
#include <mutex>

#ifndef BREVANTO_UPDATE_FEED_URL
// An empty feed URL means no feed entry is added to the bundle table.
#define BREVANTO_UPDATE_FEED_URL ""
#endif

namespace brevanto::softwareupdate {
namespace {

struct FactorySlot {
    std::mutex mutex;
    ControllerFactory factory;
};

FactorySlot& factorySlot() {
    static FactorySlot slot;
    return slot;
}

}  // namespace

std::unique_ptr<StandardUpdaterController> makeStandardUpdaterController() {
    ControllerFactory factory;
    {
        std::lock_guard lock(factorySlot().mutex);
        // The factory is copied under the lock and called outside it, so a factory may itself call
        // installControllerFactory without deadlocking on the non-recursive mutex.
        factory = factorySlot().factory;
    }
    if (factory) return factory();
    // With no factory installed, or an empty one, a RecordingUpdaterController is made.
    return std::make_unique<RecordingUpdaterController>();
}

void installControllerFactory(ControllerFactory factory) {
    std::lock_guard lock(factorySlot().mutex);
    factorySlot().factory = std::move(factory);
}

}  // namespace brevanto::softwareupdate

namespace brevanto {
namespace {

struct BundleInfo {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> entries;
};

BundleInfo& bundleInfo() {
    static BundleInfo* info = [] {
        // Allocated once and never deleted, so the table outlives static destruction.
        auto* made = new BundleInfo;
        if (const std::string_view feed = BREVANTO_UPDATE_FEED_URL; !feed.empty()) {
            made->entries.emplace(std::string(softwareupdate::kFeedURLKey), std::string(feed));
        }
        return made;
    }();
    return *info;
}

}  // namespace

std::optional<std::string> mainBundleInfoString(std::string_view key) {
    std::lock_guard lock(bundleInfo().mutex);
    // The std::less<> comparator lets a string_view key be looked up without building a
    // std::string.
    const auto found = bundleInfo().entries.find(key);
    if (found == bundleInfo().entries.end()) return std::nullopt;
    return found->second;
}

ScopedBundleInfoEntry::ScopedBundleInfoEntry(std::string key, std::optional<std::string> value)
    : key_(std::move(key)) {
    std::lock_guard lock(bundleInfo().mutex);
    auto& entries = bundleInfo().entries;
    const auto found = entries.find(key_);
    saved_ = found == entries.end() ? std::optional<std::string>() : std::optional<std::string>(found->second);
    if (value) {
        entries[key_] = *value;
    } else {
        entries.erase(key_);
    }
}

ScopedBundleInfoEntry::~ScopedBundleInfoEntry() {
    std::lock_guard lock(bundleInfo().mutex);
    auto& entries = bundleInfo().entries;
    // Scopes on one key must end in reverse order. If A sets x (saving nothing) and B then sets y
    // (saving x), ending A first erases the key, and ending B afterwards restores x.
    if (*saved_) {
        entries[key_] = **saved_;
    } else {
        entries.erase(key_);
    }
}

}  // namespace brevanto
