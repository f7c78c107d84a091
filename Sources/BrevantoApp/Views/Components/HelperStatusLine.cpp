/*
 * Picks the status sentence from the helper state, testing the SMC before the helper so that a
 * closed SMC replaces every per-state sentence.
 */
#include "BrevantoApp/Views/Components/HelperStatusLine.h"

namespace brevanto {

std::optional<QString> helperStatusLine(const SMCDriverActor::HelperState& state, bool smcAvailable) {
    using Kind = SMCDriverActor::HelperState::Kind;
    const QString reason = QString::fromStdString(state.reason());
    // Checked before the SMC, so a connected helper gives no line even with the SMC closed.
    if (state.kind() == Kind::connected) return std::nullopt;
    if (!smcAvailable) {
        QString line = QStringLiteral("SMC unavailable");
        // Only an unavailable helper adds its reason here, as in "SMC unavailable: <reason>.
        // Readings and fan control are both unavailable."
        if (state.kind() == Kind::unavailable) line += QStringLiteral(": ") + reason;
        return line + QStringLiteral(". Readings and fan control are both unavailable.");
    }
    switch (state.kind()) {
    case Kind::notRegistered:
        return QStringLiteral("Monitoring only. Open Brevanto to install the fan-control helper.");
    case Kind::requiresApproval:
        return QStringLiteral("Monitoring only. Approve Brevanto in System Settings \u25B8 Login Items & Extensions.");
    case Kind::enabled: return QStringLiteral("Monitoring only. Connecting to the fan-control helper\u2026");
    case Kind::unavailable:
        return QStringLiteral("Monitoring only. The fan-control helper is unavailable (") + reason +
               QStringLiteral(").");
    case Kind::connected: break;
    }
    return std::nullopt;
}

}  // namespace brevanto
