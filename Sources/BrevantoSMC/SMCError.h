#pragma once
// Errors of the SMC transport and key bridge. They carry no texts of their
// own; where one is logged its text form is the case name with the payload in
// parentheses: serviceNotFound, openFailed(-536870208), keyNotFound("TC0P").
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

class SMCError : public std::exception {
public:
    enum class Kind { openFailed, callFailed, keyNotFound, notReadable, notWritable, smcResult, codec, serviceNotFound };

    SMCError(const SMCError&) = default;
    SMCError(SMCError&&) noexcept = default;
    SMCError& operator=(const SMCError&) = default;
    SMCError& operator=(SMCError&&) noexcept = default;
    ~SMCError() override;

    static SMCError openFailed(std::int32_t kernelReturn);
    static SMCError callFailed(std::int32_t kernelReturn);
    static SMCError keyNotFound(std::string key);
    static SMCError notReadable(std::string key);
    static SMCError notWritable(std::string key);
    static SMCError smcResult(std::uint8_t code);
    static SMCError codec(std::string message);
    static SMCError serviceNotFound();

    Kind kind() const { return kind_; }
    // The kernel return of openFailed and callFailed.
    std::int32_t kernelReturn() const { return kernelReturn_; }
    // The SMC's answer code of smcResult.
    std::uint8_t resultCode() const { return resultCode_; }
    // The key of keyNotFound, notReadable and notWritable; the message of codec.
    const std::string& text() const { return text_; }

    std::string description() const;
    std::string logDescription() const { return description(); }
    const char* what() const noexcept override;

    // Equal cases with equal payloads.
    bool operator==(const SMCError& other) const {
        return kind_ == other.kind_ && kernelReturn_ == other.kernelReturn_ && resultCode_ == other.resultCode_ &&
               text_ == other.text_;
    }

private:
    explicit SMCError(Kind kind) : kind_(kind) {}
    SMCError withText() &&;
    Kind kind_;
    std::int32_t kernelReturn_ = 0;
    std::uint8_t resultCode_ = 0;
    std::string text_;
    std::string whatText_;  // description(), made once
};

// The error for an SMC answer code; none for success (0).
std::optional<SMCError> mapResult(std::uint8_t result, std::string_view key);

}  // namespace brevanto
