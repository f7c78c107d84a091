#include "Platform/Foundation/Log.h"

#include "Platform/Concurrency/Tasks.h"

#include <string>

namespace brevanto::detail {

void logEscapedError(std::exception_ptr error) noexcept {
    std::string description = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
    }
    try {
        Log::lifecycle().error("task ended with an uncaught error: %{public}s", description);
    } catch (...) {
        // Logging must not take the event loop down with it.
    }
}

}  // namespace brevanto::detail
