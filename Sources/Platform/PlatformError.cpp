/*
 * Builds platform errors and their log and generic texts. Each constructor fills the domain, code
 * and description once, and the destructor reports the object to detail::errorFreed.
 */
#include "Platform/PlatformError.h"

#include <utility>

#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {

PlatformError::PlatformError(std::string domain, long code, std::string description)
    : domain_(std::move(domain)), code_(code), description_(std::move(description)) {}

// Reads domain_, not the parameter: domain_ is initialized first from the moved parameter, which
// is left moved-from.
PlatformError::PlatformError(std::string domain, long code)
    : domain_(std::move(domain)), code_(code), description_(PlatformErrorTexts::genericDescription(domain_, code)) {}

PlatformError::~PlatformError() { detail::errorFreed(this); }

// Example: description "X", domain "D", code 2 give "X (D error 2)".
std::string PlatformError::logDetails() const {
    // std::to_string of an integer is locale-independent.
    return description_ + " (" + domain_ + " error " + std::to_string(code_) + ")";
}

namespace PlatformErrorTexts {

// Example: domain "D", code 5 give "The operation couldn’t be completed. (D error 5.)".
std::string genericDescription(std::string_view domain, long code) {
    // std::to_string of an integer is locale-independent.
    return "The operation couldn\u2019t be completed. (" + std::string(domain) + " error " + std::to_string(code) +
           ".)";
}

// The two XPC errors share one description and differ only by code.
PlatformError xpcConnectionInterrupted() {
    return PlatformError(std::string(cocoaDomain), xpcConnectionInterruptedCode, std::string(xpcConnectionDescription));
}

PlatformError xpcConnectionInvalid() {
    return PlatformError(std::string(cocoaDomain), xpcConnectionInvalidCode, std::string(xpcConnectionDescription));
}

}  // namespace PlatformErrorTexts

}  // namespace brevanto
