/*
 * Builds the login-item errors and keeps the process's single backend in a slot. Until something
 * is installed, the slot falls back to NoLoginItem.
 */
#include "Platform/LoginItemService.h"

#include "Platform/BackendSlot.h"

#include <string>
#include <utility>

namespace brevanto {

namespace LoginItemErrors {

PlatformError unavailable() {
    return PlatformError(std::string(domain), unavailableCode, std::string(unavailableDescription));
}

PlatformError fileError(std::string description) {
    return PlatformError(std::string(domain), fileErrorCode, std::move(description));
}

}  // namespace LoginItemErrors

namespace {

// The absent facility: the status is notFound and both changes throw the unavailable error.
class NoLoginItem final : public LoginItemService {
public:
    LoginItemStatus status() override { return LoginItemStatus::notFound; }
    void registerItem() override { throw LoginItemErrors::unavailable(); }
    void unregisterItem() override { throw LoginItemErrors::unavailable(); }
};

// A function-local static, so the slot is built on first use, whoever calls first.
BackendSlot<LoginItemService, NoLoginItem>& backendSlot() {
    static BackendSlot<LoginItemService, NoLoginItem> slot;
    return slot;
}

}  // namespace

namespace loginitem {

std::shared_ptr<LoginItemService> backend() { return backendSlot().get(); }

void installBackend(std::shared_ptr<LoginItemService> backend) { backendSlot().install(std::move(backend)); }

}  // namespace loginitem

}  // namespace brevanto
