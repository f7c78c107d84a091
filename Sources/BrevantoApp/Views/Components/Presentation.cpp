/*
 * Turns fan ids, reading ids and the helper's state into the names, colours and banner wording
 * that views show. These functions keep no state of their own. helperStatusWording builds on
 * severityTint and unavailableRed. Callers can pass a chosen tint to severitySymbolColor, and a
 * state to severityTextColor.
 */
#include "BrevantoApp/Views/Components/Presentation.h"

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

// With two fans, the front id is Left and any other id is Right, even one not in the list. An
// empty list or three or more fans fall through to a number. Widening to long long keeps id + 1
// from overflowing, and id 2 gives "Fan 3".
QString fanDisplayName(int id, std::span<const int> sortedIDs) {
    if (sortedIDs.size() == 1) return QStringLiteral("Fan");
    if (sortedIDs.size() == 2) {
        return id == sortedIDs.front() ? QStringLiteral("Left Fan") : QStringLiteral("Right Fan");
    }
    return QStringLiteral("Fan ") + QString::number(static_cast<long long>(id) + 1);
}

// The tests run in order and the first match wins. A reference to a shared colour comes back, and
// the key comparisons are case-sensitive.
const Theme::AdaptiveColor& sensorTint(std::string_view readingID) {
    if (readingID.starts_with("cpu") || readingID.starts_with("perf.") || readingID.starts_with("eff.")) {
        return SystemColor::blue();
    }
    if (readingID.starts_with("gpu")) return SystemColor::purple();
    if (readingID.starts_with("pwr")) return SystemColor::orange();
    if (readingID == "TB0T" || readingID == "TB1T") return SystemColor::green();
    if (readingID == "TH0x") return SystemColor::gray();
    if (readingID.starts_with("TDe")) return SystemColor::cyan();
    if (readingID == "TPSP" || readingID == "TW0P") return SystemColor::teal();
    return SystemColor::secondary();
}

QColor unavailableRed() { return Theme::rgbFromHsb({0.009, 0.773, 1.0}).color(); }

Theme::AdaptiveColor severityTint(const SMCDriverActor::HelperState& state) {
    using Kind = SMCDriverActor::HelperState::Kind;
    switch (state.kind()) {
    case Kind::notRegistered: return SystemColor::secondary();
    case Kind::requiresApproval: return Theme::warningOrange();
    // The accent is read at call time and used for both appearances, so a later accent change
    // shows only once the tint is asked for again.
    case Kind::enabled: {
        const QColor accent = Theme::accent();
        return Theme::adaptive(accent, accent);
    }
    case Kind::connected: return Theme::healthyGreen();
    case Kind::unavailable: break;
    }
    return Theme::adaptive(unavailableRed(), unavailableRed());
}

Theme::AdaptiveColor severitySymbolColor(const Theme::AdaptiveColor& tint) {
    // Only an exact match with the warning orange is swapped for the glyph colour; any other tint
    // passes through.
    return tint == Theme::warningOrange() ? Theme::warningGlyphColor() : tint;
}

Theme::AdaptiveColor severityTextColor(const SMCDriverActor::HelperState& state) {
    using Kind = SMCDriverActor::HelperState::Kind;
    switch (state.kind()) {
    case Kind::requiresApproval:
    case Kind::unavailable: return Theme::warningTextColor();
    case Kind::connected: return Theme::healthyTextColor();
    // The accent marks the state in the symbol; as text it would not read on
    // every glass.
    case Kind::enabled:
    case Kind::notRegistered: break;
    }
    return SystemColor::secondary();
}

}  // namespace brevanto

namespace brevanto {

HelperStatusWording helperStatusWording(const SMCDriverActor::HelperState& state, bool smcAvailable) {
    using Kind = SMCDriverActor::HelperState::Kind;
    // A lambda, so the reason is converted only in the branches that show it.
    const auto reason = [&] { return QString::fromStdString(state.reason()); };
    HelperStatusWording w;
    // Set first as the default; the SMC-closed branch replaces it below.
    w.tint = severityTint(state);
    // A connected helper is never reported as an SMC failure: with smcAvailable false and
    // Kind::connected, control reaches the switch and the wording reads "Fan control active".
    if (!smcAvailable && state.kind() != Kind::connected) {
        w.title = QStringLiteral("SMC unavailable");
        if (state.kind() == Kind::unavailable) w.title += QStringLiteral(": ") + reason();
        w.subtitle = QStringLiteral("Readings and fan control are both unavailable.");
        // Joins the two lines, for example "SMC unavailable: busy. Readings and fan control are
        // both unavailable."
        w.statusLine = w.title + QStringLiteral(". ") + w.subtitle;
        // Whatever the helper's kind, this is the unavailable red, and offersHelperStep stays
        // true.
        w.tint = Theme::adaptive(unavailableRed(), unavailableRed());
        return w;
    }
    switch (state.kind()) {
    case Kind::notRegistered:
        w.title = QStringLiteral("Fan control needs the helper installed");
        w.subtitle = QStringLiteral("Readings are live. Install the helper to enable fan control.");
        w.statusLine = QStringLiteral("Monitoring only. Open Brevanto to install the fan-control helper.");
        break;
    case Kind::requiresApproval:
        w.title = QStringLiteral("Fan control needs approval");
        w.subtitle = QStringLiteral(
            "Approve Brevanto's helper in System Settings \u2192 Login Items to enable fan control.");
        w.statusLine =
            QStringLiteral("Monitoring only. Approve Brevanto in System Settings \u25B8 Login Items & Extensions.");
        break;
    case Kind::enabled:
        w.title = QStringLiteral("Connecting to the fan-control helper\u2026");
        w.subtitle = QStringLiteral("The helper is registered. Establishing the control connection.");
        w.statusLine = QStringLiteral("Monitoring only. Connecting to the fan-control helper\u2026");
        break;
    case Kind::connected:
        w.title = QStringLiteral("Fan control active");
        w.subtitle = QStringLiteral("Readings and fan control are live.");
        // The only case that withholds the helper step; statusLine also stays empty here.
        w.offersHelperStep = false;
        break;
    case Kind::unavailable:
        w.title = QStringLiteral("Fan-control helper unavailable: ") + reason();
        w.subtitle = QStringLiteral("Readings are live. Fan control is unavailable.");
        w.statusLine = QStringLiteral("Monitoring only. The fan-control helper is unavailable (") + reason() +
                       QStringLiteral(").");
        break;
    }
    return w;
}

}  // namespace brevanto
