#pragma once
// A view's refresh, run once per event-loop turn however many changes ask for
// it in that turn: the engine's change signals call schedule(), the refresh
// itself runs on the next turn (and not at all once the owner is gone).
#include <QObject>

#include <functional>

namespace brevanto {

class CoalescedRefresh {
public:
    CoalescedRefresh(QObject* owner, std::function<void()> refresh)
        : owner_(owner), refresh_(std::move(refresh)) {}

    void schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                if (pending_) run();
            },
            Qt::QueuedConnection);
    }
    // Refreshes now; a refresh still scheduled is then dropped.
    void run() {
        pending_ = false;
        refresh_();
    }
    bool isPending() const { return pending_; }

private:
    QObject* owner_;
    std::function<void()> refresh_;
    bool pending_ = false;
};

}  // namespace brevanto
