#pragma once
// Our stand-in for the application's own login item: whether the program
// starts by itself when the user logs in, with its status, register and
// unregister. The first-run wizard's login step and the Settings form's
// launch-at-login switch both go through it.
//
// Calls are synchronous and made on the main thread; each is quick (a small
// file written or removed). The backend is chosen once at start-up: the XDG
// autostart entry on Linux (Platform/Linux/XdgAutostartLoginItem.h), the
// recording one in tests (Simulated/SimulatedLoginItem.h). Until one
// is installed the facility is absent: the status is `notFound` and both
// changes fail.
#include "Platform/PlatformError.h"

#include <memory>
#include <string_view>

namespace brevanto {

enum class LoginItemStatus {
    notRegistered,  // the program does not start at login
    enabled,        // the program starts at login
    notFound,       // this system offers no login items to the program
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    // Read afresh on every call.
    virtual LoginItemStatus status() = 0;
    // Makes the program start at login. Throws PlatformError when it cannot.
    virtual void registerItem() = 0;
    // Stops the program starting at login; succeeds when it already does not.
    // Throws PlatformError when it cannot.
    virtual void unregisterItem() = 0;
};

// The errors of the login-item backends, kept in one place.
namespace LoginItemErrors {

inline constexpr std::string_view domain = "BrevantoLoginItemErrorDomain";
// No login items on this system (no backend, or no configuration folder known).
inline constexpr long unavailableCode = 1;
inline constexpr std::string_view unavailableDescription = "Launch at login is not available on this system.";
// The login item could not be written or removed; the description says why.
inline constexpr long fileErrorCode = 2;

PlatformError unavailable();
PlatformError fileError(std::string description);

}  // namespace LoginItemErrors

namespace loginitem {

// The process's backend; the absent facility until one is installed.
std::shared_ptr<LoginItemService> backend();
// Installs the backend (start-up, or a test); nullptr restores the absent one.
void installBackend(std::shared_ptr<LoginItemService> backend);

}  // namespace loginitem

}  // namespace brevanto
