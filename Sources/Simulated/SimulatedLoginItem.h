#pragma once
// A login item that lives in memory and records what is asked of it: the
// status it answers, every register and unregister call in order, and
// failures a test or scenario sets for either change. A failed change leaves
// the status as it was. Used on the main thread.
#include "Platform/LoginItemService.h"

#include <optional>
#include <vector>

namespace brevanto::sim {

class SimulatedLoginItem final : public LoginItemService {
public:
    enum class Call { registerItem, unregisterItem };

    explicit SimulatedLoginItem(LoginItemStatus initial = LoginItemStatus::notRegistered) : status_(initial) {}

    LoginItemStatus status() override {
        ++statusReads_;
        return status_;
    }
    void registerItem() override;
    void unregisterItem() override;

    // ---- controls
    // The status as if the user or the system had changed it.
    void setStatus(LoginItemStatus status) { status_ = status; }
    // The next changes of that kind fail with `error` (none: they succeed again).
    void setRegisterFailure(std::optional<PlatformError> error) { registerFailure_ = std::move(error); }
    void setUnregisterFailure(std::optional<PlatformError> error) { unregisterFailure_ = std::move(error); }

    // ---- observation
    const std::vector<Call>& calls() const { return calls_; }
    int statusReads() const { return statusReads_; }

private:
    LoginItemStatus status_;
    std::optional<PlatformError> registerFailure_;
    std::optional<PlatformError> unregisterFailure_;
    std::vector<Call> calls_;
    int statusReads_ = 0;
};

}  // namespace brevanto::sim
