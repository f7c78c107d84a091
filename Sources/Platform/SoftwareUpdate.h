#pragma once
// Our stand-in for the software-update framework loaded with the
// application: a standard updater controller that is made without starting
// its updater, can start it, holds the updater's automatic-check flag and
// offers the check the user asks for.
//
// This build links no update framework. The default backend opens no network
// connection: it keeps the flag in memory and counts what it was asked to do,
// so the application behaves as it would with a real one and tests read the
// calls back. Which backend is made is chosen once at start-up.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto::softwareupdate {

// The information-list entry that holds the update feed's address.
inline constexpr std::string_view kFeedURLKey = "SUFeedURL";

class Updater {
public:
    virtual ~Updater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
};

class StandardUpdaterController {
public:
    virtual ~StandardUpdaterController() = default;
    // Lets the framework check on its own schedule from now on.
    virtual void startUpdater() = 0;
    virtual Updater& updater() = 0;
    // A check the user asked for, with the framework's own dialogs.
    virtual void checkForUpdates() = 0;
};

// The default backend: no network, every call recorded.
class RecordingUpdaterController final : public StandardUpdaterController, private Updater {
public:
    // `automaticChecks`: the flag as the framework would have kept it from an earlier run.
    explicit RecordingUpdaterController(bool automaticChecks = true) : automaticChecks_(automaticChecks) {}

    void startUpdater() override { ++startCount; }
    Updater& updater() override { return *this; }
    void checkForUpdates() override { ++checkCount; }

    int startCount = 0;
    int checkCount = 0;
    std::vector<bool> flagWrites;

private:
    bool automaticallyChecksForUpdates() const override { return automaticChecks_; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        flagWrites.push_back(on);
        automaticChecks_ = on;
    }
    bool automaticChecks_;
};

using ControllerFactory = std::function<std::unique_ptr<StandardUpdaterController>()>;

// A new standard updater controller, its updater not started, from the
// installed factory (the recording backend until one is installed).
std::unique_ptr<StandardUpdaterController> makeStandardUpdaterController();
// Installs the factory (start-up, or a test); an empty one restores the default.
void installControllerFactory(ControllerFactory factory);

}  // namespace brevanto::softwareupdate

namespace brevanto {

// The application's information list: the values fixed when it was built.
// The update feed's address (kFeedURLKey) is the build setting
// BREVANTO_UPDATE_FEED_URL; an empty setting leaves the entry out.
std::optional<std::string> mainBundleInfoString(std::string_view key);

// Replaces one entry for its lifetime (none removes it) and puts it back after (tests).
class ScopedBundleInfoEntry {
public:
    ScopedBundleInfoEntry(std::string key, std::optional<std::string> value);
    ~ScopedBundleInfoEntry();
    ScopedBundleInfoEntry(const ScopedBundleInfoEntry&) = delete;
    ScopedBundleInfoEntry& operator=(const ScopedBundleInfoEntry&) = delete;

private:
    std::string key_;
    std::optional<std::optional<std::string>> saved_;
};

}  // namespace brevanto
