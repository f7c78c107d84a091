/*
 * Connects one store key to changed() through a shared Relay: the store's handler holds the Relay
 * rather than the watcher, and the destructor clears the Relay's target under its mutex after
 * removing the observer, so a late call finds null instead of a freed watcher.
 */
#include "Platform/UserDefaultsWatcher.h"

#include <QPointer>
#include <QThread>

namespace brevanto {

UserDefaultsWatcher::UserDefaultsWatcher(std::shared_ptr<UserDefaults> defaults, std::string key, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), key_(std::move(key)) {
    relay_->target = this;
    QThread* home = thread();
    token_ = defaults_->addObserver(key_, [relay = relay_, home](std::string_view) {
        if (QThread::currentThread() == home) {
            // On the watcher's own thread it cannot be destroyed during this call
            // except by a slot, which is the slot's own business.
            UserDefaultsWatcher* target = nullptr;
            {
                std::lock_guard lock(relay->mutex);
                target = relay->target;
            }
            if (target) emit target->changed();
            return;
        }
        // The lock is held across the check and the post, so the destructor cannot clear the
        // target and free the watcher between them.
        std::lock_guard lock(relay->mutex);
        if (!relay->target) return;
        QMetaObject::invokeMethod(
            relay->target,
            [relay] {
                UserDefaultsWatcher* target = nullptr;
                {
                    std::lock_guard lock(relay->mutex);
                    target = relay->target;
                }
                if (target) emit target->changed();
            },
            Qt::QueuedConnection);
    });
}

UserDefaultsWatcher::~UserDefaultsWatcher() {
    defaults_->removeObserver(token_);
    std::lock_guard lock(relay_->mutex);
    relay_->target = nullptr;
}

}  // namespace brevanto
