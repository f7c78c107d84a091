#pragma once
// One stored setting watched from the main thread: `changed()` fires after
// every write or removal of the key through the store, at once when the write
// happens on the watcher's thread, on the watcher's next event-loop turn when
// it comes from another thread. A view that shows a setting written elsewhere
// (a shortcut, another window) reads the value again on each signal.
#include <QObject>

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/UserDefaults.h"

namespace brevanto {

class UserDefaultsWatcher final : public QObject {
    Q_OBJECT
public:
    UserDefaultsWatcher(std::shared_ptr<UserDefaults> defaults, std::string key, QObject* parent = nullptr);
    ~UserDefaultsWatcher() override;
    UserDefaultsWatcher(const UserDefaultsWatcher&) = delete;
    UserDefaultsWatcher& operator=(const UserDefaultsWatcher&) = delete;

    UserDefaults& defaults() const { return *defaults_; }
    const std::string& key() const { return key_; }

signals:
    void changed();

private:
    // Shared with the store's handler, so a write on another thread finds
    // the watcher gone rather than destroyed under it.
    struct Relay {
        std::mutex mutex;
        UserDefaultsWatcher* target = nullptr;
    };

    std::shared_ptr<UserDefaults> defaults_;
    std::string key_;
    std::shared_ptr<Relay> relay_ = std::make_shared<Relay>();
    UserDefaults::ObserverToken token_ = 0;
};

}  // namespace brevanto
