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

    void install(std::shared_ptr<Interface> backend) {
        std::lock_guard lock(mutex_);
        backend_ = backend ? std::move(backend) : std::make_shared<Fallback>();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Interface> backend_ = std::make_shared<Fallback>();
};

}  // namespace brevanto
