/*
 * Builds SMCError values through named factories. Each factory sets the kind and its one payload,
 * then fixes the text form in whatText_, so what() returns a pointer that stays valid as long as
 * the error lives. mapResult turns an SMC answer code into an error naming the given key, or into
 * none on success.
 */
#include "BrevantoSMC/SMCError.h"

#include "BrevantoShared/SMCParamStruct.h"
#include "Platform/Concurrency/ThreadContext.h"
#include "Platform/Foundation/Format.h"

#include <utility>

namespace brevanto {

SMCError SMCError::openFailed(std::int32_t kernelReturn) {
    SMCError e(Kind::openFailed);
    e.kernelReturn_ = kernelReturn;
    // withText is rvalue-qualified, hence the move; it runs after the payload is set, so the
    // stored text includes it.
    return std::move(e).withText();
}

SMCError SMCError::callFailed(std::int32_t kernelReturn) {
    SMCError e(Kind::callFailed);
    e.kernelReturn_ = kernelReturn;
    return std::move(e).withText();
}

SMCError SMCError::keyNotFound(std::string key) {
    SMCError e(Kind::keyNotFound);
    e.text_ = std::move(key);
    return std::move(e).withText();
}

SMCError SMCError::notReadable(std::string key) {
    SMCError e(Kind::notReadable);
    e.text_ = std::move(key);
    return std::move(e).withText();
}

SMCError SMCError::notWritable(std::string key) {
    SMCError e(Kind::notWritable);
    e.text_ = std::move(key);
    return std::move(e).withText();
}

SMCError SMCError::smcResult(std::uint8_t code) {
    SMCError e(Kind::smcResult);
    e.resultCode_ = code;
    return std::move(e).withText();
}

SMCError SMCError::codec(std::string message) {
    SMCError e(Kind::codec);
    e.text_ = std::move(message);
    return std::move(e).withText();
}

// With no payload to set, the temporary calls withText directly.
SMCError SMCError::serviceNotFound() { return SMCError(Kind::serviceNotFound).withText(); }

namespace {
// A string payload as the text form shows it: quoted, with quotes and
// backslashes escaped.
std::string quoted(const std::string& s) {
    // Each quote and backslash gets a backslash in front, so the payload TC"0 is shown as "TC\"0"
    // with outer quotes.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}
}  // namespace

std::string SMCError::description() const {
    switch (kind_) {
    case Kind::openFailed:
        return "openFailed(" + Format::integer(kernelReturn_) + ")";
    case Kind::callFailed:
        return "callFailed(" + Format::integer(kernelReturn_) + ")";
    case Kind::keyNotFound:
        return "keyNotFound(" + quoted(text_) + ")";
    case Kind::notReadable:
        return "notReadable(" + quoted(text_) + ")";
    case Kind::notWritable:
        return "notWritable(" + quoted(text_) + ")";
    case Kind::smcResult:
        return "smcResult(" + Format::integer(resultCode_) + ")";
    case Kind::codec:
        return "codec(" + quoted(text_) + ")";
    case Kind::serviceNotFound:
        return "serviceNotFound";
    }
    // Reached only for a Kind outside the enumerators, which gives an empty text.
    return {};
}

SMCError SMCError::withText() && {
    whatText_ = description();
    return std::move(*this);
}

// Passes this object's address to detail::errorFreed on destruction, and this includes copies that
// were moved from.
SMCError::~SMCError() { detail::errorFreed(this); }

const char* SMCError::what() const noexcept { return whatText_.c_str(); }

// Success gives no error, and the three key-related codes carry the key. Every other code, known
// or not, becomes smcResult with the raw code.
std::optional<SMCError> mapResult(std::uint8_t result, std::string_view key) {
    switch (result) {
    case kSMCResultSuccess:
        return std::nullopt;
    case kSMCResultKeyNotFound:
        return SMCError::keyNotFound(std::string(key));
    case kSMCResultNotReadable:
        return SMCError::notReadable(std::string(key));
    case kSMCResultNotWritable:
        return SMCError::notWritable(std::string(key));
    default:
        return SMCError::smcResult(result);
    }
}

}  // namespace brevanto
