#pragma once
// What the first-run wizard and the Settings form say when something failed:
// one plain sentence saying what failed and what to do. An error's own
// details (its domain, its code, a file path in its description) mean nothing
// to the user and go to the log instead, once, where the failure happens.
//
// Texts that are already plain and fixed ("cannot open AppleSMC", "write
// failed: fan-control helper timed out") are shown as they are.
#include <QString>

#include <string_view>

#include "Platform/PlatformError.h"

namespace brevanto::ErrorMessages {

// ---- launch at login
QString loginItemOnFailed();
QString loginItemOffFailed();
// The system keeps no startup programs for the user (no login-item backend,
// or no configuration folder known).
QString loginItemUnavailableOn();
QString loginItemUnavailableOff();

// A change of the login item that failed with `error`: logs the error's
// domain, code and description (with any path in it) and answers the
// sentence to show. Call it once for each failure.
QString loginItemFailure(const PlatformError& error, bool enabling);

// ---- the fan-control helper
QString helperRegisterFailed();
QString helperHandshakeFailed();
QString helperUnavailable();

// The reason of an unavailable helper as the wizard and the Settings form
// show it. The driver logs the failure behind it when it happens.
QString helperUnavailableReason(std::string_view reason);

// ---- the engine's last error
QString fanWriteFailed();
QString fanRestoreFailed();
QString exportFailed();

// The engine's last-error text as the Settings form shows it: a text that
// carries an error's own description becomes its plain sentence (the engine
// logged the description when it set the text); any other text is shown as it is.
QString lastError(std::string_view text);

}  // namespace brevanto::ErrorMessages
