#include "BrevantoApp/Engine/UpdaterViewModel.h"

#include <QString>
#include <QUrl>

namespace brevanto {

UpdaterViewModel::UpdaterViewModel(QObject* parent)
    : QObject(parent), controller_(softwareupdate::makeStandardUpdaterController()) {
    canCheckForUpdates_ = hasValidUpdateFeed();
    if (canCheckForUpdates_) {
        controller_->startUpdater();
        automaticallyChecksForUpdates_ = controller_->updater().automaticallyChecksForUpdates();
    }
    // Without a usable feed the framework is left alone: writing false into its
    // flag here would switch the user's automatic checks off for every later
    // run, also one built with a feed.
}

void UpdaterViewModel::setAutomaticallyChecksForUpdates(bool on) {
    automaticallyChecksForUpdates_ = on;
    emit automaticallyChecksForUpdatesChanged(on);
    if (canCheckForUpdates_) controller_->updater().setAutomaticallyChecksForUpdates(on);
}

void UpdaterViewModel::checkForUpdates() {
    if (canCheckForUpdates_) controller_->checkForUpdates();
}

bool UpdaterViewModel::isValidFeedURLString(std::optional<std::string_view> text) {
    if (!text) return false;
    const QUrl url(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString host = url.host();
    if (host.isEmpty()) return false;
    return !host.toLower().endsWith(QLatin1String(".invalid"));
}

bool UpdaterViewModel::hasValidUpdateFeed() {
    const std::optional<std::string> feed = mainBundleInfoString(softwareupdate::kFeedURLKey);
    return feed ? isValidFeedURLString(*feed) : isValidFeedURLString(std::nullopt);
}

}  // namespace brevanto
