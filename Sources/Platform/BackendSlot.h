#pragma once
// The process-wide backend of one platform interface: chosen once at start-up
// (the simulated Mac by default, a real Linux facility where this host has one),
// replaced by tests, and never empty — until something is installed, and after
// nullptr is installed, it holds `Fallback`, an implementation that answers
// "nothing here".
#include <memory>
#include <mutex>
#include <utility>

namespace brevanto {

template <typename Interface, typename Fallback>
class BackendSlot {
public:
    std::shared_ptr<Interface> get() const {
        std::lock_guard lock(mutex_);
        return backend_;
    }

    // The backend replaced is released after the slot's lock: its destructor
    // may well reach the slot (or anything else) again.
    void install(std::shared_ptr<Interface> backend) {
        std::shared_ptr<Interface> replacement = backend ? std::move(backend) : std::make_shared<Fallback>();
        std::lock_guard lock(mutex_);
        backend_.swap(replacement);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Interface> backend_ = std::make_shared<Fallback>();
};

}  // namespace brevanto
