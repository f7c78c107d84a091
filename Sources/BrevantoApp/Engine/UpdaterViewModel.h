#pragma once
// The application's one link to the software-update framework. Whether
// update checks are possible at all is settled once, when the model is made:
// only with a usable feed address in the information list. Then the updater
// is started and the automatic-check flag mirrors the framework's and writes
// through; otherwise the updater is never started and nothing at all is
// written to the framework (its flag, which the framework keeps across runs,
// is left as the user had it), and the menu command and the Settings section
// stay hidden. Main thread only.
#include <QObject>

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/SoftwareUpdate.h"

namespace brevanto {

class UpdaterViewModel final : public QObject {
    Q_OBJECT
public:
    explicit UpdaterViewModel(QObject* parent = nullptr);

    // Fixed at creation: the feed address was valid and the updater started.
    bool canCheckForUpdates() const { return canCheckForUpdates_; }

    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    // Notifies on every assignment; reaches the framework only when checks are possible.
    void setAutomaticallyChecksForUpdates(bool on);

    softwareupdate::StandardUpdaterController& controller() { return *controller_; }
    // The check the user asked for; nothing unless checks are possible.
    void checkForUpdates();

    // Parses, has a non-empty host, and that host (lower-cased) does not end with ".invalid".
    static bool isValidFeedURLString(std::optional<std::string_view> text);
    // The information list's feed entry, judged as above.
    static bool hasValidUpdateFeed();

signals:
    void automaticallyChecksForUpdatesChanged(bool on);

private:
    std::unique_ptr<softwareupdate::StandardUpdaterController> controller_;
    bool canCheckForUpdates_ = false;
    bool automaticallyChecksForUpdates_ = false;
};

}  // namespace brevanto
