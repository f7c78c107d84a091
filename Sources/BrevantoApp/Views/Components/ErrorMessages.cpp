/*
 * Turns failures into short sentences of advice for the user. Login-item errors are logged with
 * their details and then mapped by domain and code to an "unavailable" or a "failed" message, for
 * turning on or off. Helper reasons and the engine's last-error text are matched against
 * FailureTexts, either exactly or by prefix, and replaced with fixed advice.
 */
#include "BrevantoApp/Views/Components/ErrorMessages.h"

#include "BrevantoApp/Engine/FailureTexts.h"
#include "Platform/Foundation/Log.h"
#include "Platform/LoginItemService.h"

namespace brevanto::ErrorMessages {

namespace {

// Builds the string from the view's length, so it does not need a terminating null.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString loginItemOnFailed() {
    return QStringLiteral(
        "Brevanto couldn't turn on launch at login. Check that your home folder can be written to, then try again.");
}

QString loginItemOffFailed() {
    return QStringLiteral(
        "Brevanto couldn't turn off launch at login. Check that your home folder can be written to, then try again.");
}

QString loginItemUnavailableOn() {
    return QStringLiteral("Launch at login isn't available on this system. Open Brevanto yourself after you log in.");
}

QString loginItemUnavailableOff() {
    return QStringLiteral(
        "Launch at login isn't available on this system, so Brevanto won't start by itself when you log in.");
}

// The error is logged before it is mapped, so the detail stays in the lifecycle log while the user
// sees only the fixed sentence.
QString loginItemFailure(const PlatformError& error, bool enabling) {
    Log::lifecycle().error(enabling ? "login item register failed: %s" : "login item unregister failed: %s",
                           error.logDetails());
    // Only this domain and code pair counts as unavailable; any other error is a plain failure.
    const bool unavailable =
        error.domain() == LoginItemErrors::domain && error.code() == LoginItemErrors::unavailableCode;
    if (unavailable) return enabling ? loginItemUnavailableOn() : loginItemUnavailableOff();
    return enabling ? loginItemOnFailed() : loginItemOffFailed();
}

QString helperRegisterFailed() {
    return QStringLiteral(
        "Brevanto couldn't install the fan-control helper. Quit and reopen Brevanto, then install the helper again.");
}

QString helperHandshakeFailed() {
    return QStringLiteral(
        "Brevanto can't reach the fan-control helper. Wait a moment; if this stays, quit and reopen Brevanto.");
}

QString helperUnavailable() {
    return QStringLiteral("The fan-control helper isn't available. Quit and reopen Brevanto, then try again.");
}

QString helperUnavailableReason(std::string_view reason) {
    // The closed-SMC reason is shown word for word; every other reason becomes a fixed sentence.
    if (reason == FailureTexts::smcClosed) return fromUtf8(reason);
    if (reason.starts_with(FailureTexts::registerFailedPrefix)) return helperRegisterFailed();
    if (reason.starts_with(FailureTexts::handshakeFailedPrefix)) return helperHandshakeFailed();
    // A reason of unknown origin may carry anything: never shown raw.
    return helperUnavailable();
}

QString fanWriteFailed() {
    return QStringLiteral(
        "Brevanto couldn't set the fan speed. Check the Fan-Control Helper section above; Brevanto tries again "
        "on its own.");
}

QString fanRestoreFailed() {
    return QStringLiteral(
        "Brevanto couldn't hand the fans back to automatic control. Check the Fan-Control Helper section above; "
        "Brevanto tries again on its own.");
}

QString exportFailed() {
    return QStringLiteral(
        "Brevanto couldn't export the history. Check that the folder can be written to and the disk has free "
        "space, then export again.");
}

QString lastError(std::string_view text) {
    // A write time-out is shown as it stands, and the prefixed failures get fixed advice.
    if (text == FailureTexts::writeTimedOut) return fromUtf8(text);
    if (text.starts_with(FailureTexts::writeFailedPrefix)) return fanWriteFailed();
    if (text.starts_with(FailureTexts::restoreFailedPrefix)) return fanRestoreFailed();
    if (text.starts_with(FailureTexts::exportFailedPrefix)) return exportFailed();
    // Text that matches nothing is shown as it stands, unlike helperUnavailableReason, which
    // replaces it.
    return fromUtf8(text);
}

}  // namespace brevanto::ErrorMessages
