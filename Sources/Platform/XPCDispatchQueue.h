#pragma once
// A serial queue, as XPC runs a connection's handlers and replies: work items
// run one at a time, in the order they were queued, on a thread of a private
// pool, so never on an actor's thread or the main thread. A queue needs no thread of its own and may be dropped at any
// time; items already queued still run.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace brevanto {

class XPCDispatchQueue : public std::enable_shared_from_this<XPCDispatchQueue> {
    struct Private {};

public:
    static std::shared_ptr<XPCDispatchQueue> create() { return std::make_shared<XPCDispatchQueue>(Private{}); }
    explicit XPCDispatchQueue(Private) {}
    XPCDispatchQueue(const XPCDispatchQueue&) = delete;
    XPCDispatchQueue& operator=(const XPCDispatchQueue&) = delete;

    // Queues `work`; safe from any thread, also from an item of this queue.
    void async(std::function<void()> work);

    // Whether the calling thread is running an item of this queue now.
    bool isCurrent() const;

private:
    void drain();

    std::mutex mutex_;
    std::deque<std::function<void()>> items_;
    bool draining_ = false;
};

}  // namespace brevanto
