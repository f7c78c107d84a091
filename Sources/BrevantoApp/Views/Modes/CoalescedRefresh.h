#pragma once
// Runs a view's refresh once, on the next turn of the event loop, however
// often it is asked for before then: a burst of engine changes costs one
// refresh, and a refresh never runs inside the change (or the click) that
// asked for it.
#include <QObject>

#include <functional>

namespace brevanto {

class CoalescedRefresh {
public:
    // `refresh` runs in `owner`'s lifetime only.
    CoalescedRefresh(QObject* owner, std::function<void()> refresh) : owner_(owner), refresh_(std::move(refresh)) {}

    void schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                pending_ = false;
                refresh_();
            },
            Qt::QueuedConnection);
    }
    bool isPending() const { return pending_; }

private:
    QObject* owner_;
    std::function<void()> refresh_;
    bool pending_ = false;
};

}  // namespace brevanto
