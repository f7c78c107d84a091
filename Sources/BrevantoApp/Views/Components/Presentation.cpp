#include "BrevantoApp/Views/Components/Presentation.h"

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

QString fanDisplayName(int id, std::span<const int> sortedIDs) {
    if (sortedIDs.size() == 1) return QStringLiteral("Fan");
    if (sortedIDs.size() == 2) {
        return id == sortedIDs.front() ? QStringLiteral("Left Fan") : QStringLiteral("Right Fan");
    }
    return QStringLiteral("Fan ") + QString::number(static_cast<long long>(id) + 1);
}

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
    case Kind::enabled: {
        const QColor accent = Theme::accent();
        return Theme::adaptive(accent, accent);
    }
    case Kind::connected: return Theme::healthyGreen();
    case Kind::unavailable: break;
    }
    return Theme::adaptive(unavailableRed(), unavailableRed());
}

}  // namespace brevanto
