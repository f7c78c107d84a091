/*
 * Runs each XPCDispatchQueue's items one at a time on a shared pool of up to four threads that is
 * never freed. async appends under the mutex and starts a drain task only when none is active; the
 * task keeps the queue alive through shared_from_this, so the queue must be owned by a shared_ptr,
 * as create guarantees. drain pops and runs items until the deque is empty, then clears draining_
 * under the same lock. An item queued at that moment is therefore either picked up by this drain
 * or starts a new one. A thread-local pointer records the queue being drained, which isCurrent
 * reads.
 */
#include "Platform/Foundation/Log.h"

#include "Platform/XPCDispatchQueue.h"

#include "Platform/Concurrency/Background.h"

#include <QThreadPool>

#include <exception>
#include <utility>

namespace brevanto {

namespace {

// The threads XPC delivers on. Made once and never destroyed: items queued by
// late work (an exit hook) must not find it gone.
QThreadPool& deliveryPool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        // Idle pool threads exit after 5000 ms without work.
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

thread_local const XPCDispatchQueue* currentQueue = nullptr;

}  // namespace

void XPCDispatchQueue::async(std::function<void()> work) {
    if (!work) return;
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
        if (!draining_) {
            draining_ = true;
            start = true;
        }
    }
    if (start) startOnPool(deliveryPool(), [self = shared_from_this()] { self->drain(); });
}

bool XPCDispatchQueue::isCurrent() const { return currentQueue == this; }

void XPCDispatchQueue::drain() {
    // The previous value is restored at the end, so isCurrent stays correct if drains are nested
    // on one thread.
    const XPCDispatchQueue* const previous = currentQueue;
    currentQueue = this;
    for (;;) {
        std::function<void()> item;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) {
                draining_ = false;
                break;
            }
            item = std::move(items_.front());
            items_.pop_front();
        }
        // An exception from an item is logged and swallowed, so later items still run and
        // draining_ is still reset at the end.
        try {
            item();
        } catch (const std::exception& e) {
            Log::category("xpc").error("XPC queue item failed: %{public}s", e.what());
        } catch (...) {
            Log::category("xpc").error("XPC queue item failed");
        }
    }
    currentQueue = previous;
}

}  // namespace brevanto
