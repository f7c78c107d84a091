#pragma once
// The fixed texts and beginnings of the failures the engine and the driver
// publish (the last error, an unavailable helper's reason). Views that turn
// them into plain sentences match on these same constants.
#include <string_view>

namespace brevanto::FailureTexts {

inline constexpr std::string_view smcClosed = "cannot open AppleSMC";
inline constexpr std::string_view registerFailedPrefix = "register failed: ";
inline constexpr std::string_view handshakeFailedPrefix = "helper handshake failed: ";
inline constexpr std::string_view writeFailedPrefix = "write failed: ";
inline constexpr std::string_view writeTimedOut = "write failed: fan-control helper timed out";
inline constexpr std::string_view restoreFailedPrefix = "restore failed: ";
inline constexpr std::string_view exportFailedPrefix = "CSV export failed: ";

}  // namespace brevanto::FailureTexts
