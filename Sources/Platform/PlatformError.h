#pragma once
// The platform's error object: a domain, an integer code and a description
// meant for the user. Errors cross co_await as exceptions, so PlatformError is
// one; it compares equal to another with the same domain, code and description.
#include <exception>
#include <string>
#include <string_view>

namespace brevanto {

class PlatformError : public std::exception {
public:
    PlatformError(std::string domain, long code, std::string description);
    // An error without a description of its own gets the platform's generic one.
    PlatformError(std::string domain, long code);
    PlatformError(const PlatformError&) = default;
    PlatformError(PlatformError&&) noexcept = default;
    PlatformError& operator=(const PlatformError&) = default;
    PlatformError& operator=(PlatformError&&) noexcept = default;
    ~PlatformError() override;

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // The localized description.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    // For log messages: the description.
    std::string logDescription() const { return description_; }
    // For log lines that stand in for a text the user no longer sees: the
    // description followed by the domain and code, "<description> (<domain> error <code>)".
    std::string logDetails() const;

    bool operator==(const PlatformError& other) const {
        return code_ == other.code_ && domain_ == other.domain_ && description_ == other.description_;
    }

private:
    std::string domain_;
    long code_;
    std::string description_;
};

// The fixed texts and domains of the errors our platform stand-ins produce, kept
// in one place. The wordings are the platform's own.
namespace PlatformErrorTexts {

inline constexpr std::string_view cocoaDomain = "NSCocoaErrorDomain";

// Cocoa codes of the XPC connection errors.
inline constexpr long xpcConnectionInterruptedCode = 4097;
inline constexpr long xpcConnectionInvalidCode = 4099;

// The description of an error that has none of its own:
// "The operation couldn’t be completed. (<domain> error <code>.)"
std::string genericDescription(std::string_view domain, long code);

// The description of both XPC connection errors.
inline constexpr std::string_view xpcConnectionDescription = "Couldn\u2019t communicate with a helper application.";

PlatformError xpcConnectionInterrupted();
PlatformError xpcConnectionInvalid();

}  // namespace PlatformErrorTexts

}  // namespace brevanto
