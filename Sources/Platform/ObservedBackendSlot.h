#pragma once
// A backend slot for the desktop-state interfaces (appearance, accessibility
// options) whose backends announce their own changes with a `changed()`
// signal. Besides holding the backend it keeps one process-wide `Changes`
// object whose `changed()` fires when the installed backend announces a change
// and when another backend is installed, so views watch one object for the
// life of the process. Installing and watching happen on the main thread.
#include <QObject>
#include <memory>
#include <utility>

#include "Platform/BackendSlot.h"

namespace brevanto {

template <typename Interface, typename Fallback, typename Changes>
class ObservedBackendSlot {
public:
    std::shared_ptr<Interface> get() const { return slot_.get(); }

    void install(std::shared_ptr<Interface> backend) {
        slot_.install(std::move(backend));
        Changes* watched = changes();
        QObject::disconnect(relay_);
        relay_ = QObject::connect(slot_.get().get(), &Interface::changed, watched, &Changes::changed);
        emit watched->changed();
    }

    Changes* changes() {
        if (changes_ == nullptr) {
            // Never destroyed: views may still be disconnecting from it at exit.
            changes_ = new Changes;
            relay_ = QObject::connect(slot_.get().get(), &Interface::changed, changes_, &Changes::changed);
        }
        return changes_;
    }

private:
    BackendSlot<Interface, Fallback> slot_;
    Changes* changes_ = nullptr;
    QMetaObject::Connection relay_;
};

}  // namespace brevanto
