/*
 * Turns engine state into the Modes page's state, and holds no state of its own. `present` builds
 * one row state per mode through `ModeRowPresenter`, using `CustomModesRowLogic` to mark the
 * active one. With no fans, every row is made inert and carries the fan-less notice. `starter` and
 * `modeFromTemplate` serve the template cards of the empty state, and `deleteMessage` words the
 * confirmation.
 */
#include "BrevantoApp/Views/Modes/ModesViewPresenter.h"

namespace brevanto::ModesViewPresenter {

std::optional<QString> inertReason(bool hasFans) {
    if (hasFans) return std::nullopt;
    return fanlessNotice;
}

ModesViewState present(const Input& input) {
    ModesViewState state;
    // The page notice and each row's inert reason both come from the same `hasFans` flag, so they
    // always agree.
    state.showsFanlessNotice = !input.hasFans;
    state.rows.reserve(input.modes.size());
    for (const CustomMode& mode : input.modes) {
        state.rows.push_back(ModeRowPresenter::present({
            .mode = mode,
            .isActive = CustomModesRowLogic::isActive(mode, input.activeCustomModeID),
            .canEngage = input.hasFans,
            .inertReason = inertReason(input.hasFans),
            .temperature = input.temperature,
            .deviceSensors = input.deviceSensors,
            .fahrenheit = input.fahrenheit,
            .precise = input.precise,
        }));
    }
    return state;
}

ModeStarterState starter(const CustomMode& modeTemplate) {
    const ModeSpeed& speed = modeTemplate.speed();
    const QString percent = ModeRowFormatting::percentText(speed.percentage());
    // Drops the last character of the percent text, so "70%" becomes "70" and the spoken hint can
    // say "70 percent" instead.
    const QString number = percent.chopped(1);
    // The display name is taken as raw UTF-8 bytes of a known length and lowercased to read
    // mid-sentence, as in "70% fixed".
    const QString style = QString::fromUtf8(speed.displayName().data(), qsizetype(speed.displayName().size())).toLower();
    ModeStarterState s;
    s.symbolName = modeTemplate.symbolName;
    s.name = QString::fromStdString(modeTemplate.name);
    s.speedText = percent + u' ' + style;
    s.accessibleName = QStringLiteral("Start from ") + s.name;
    s.accessibleHint = QStringLiteral("Adds a custom mode named ") + s.name + QStringLiteral(" with a ") + number +
                       QStringLiteral(" percent ") + style;
    return s;
}

CustomMode modeFromTemplate(const CustomMode& t) {
    // Only the id is new; every other field is the template's, so adding one template twice gives
    // two modes with distinct ids.
    return CustomMode(Uuid::random(), t.name, t.symbolName, t.speed(), t.controlSensor, t.displaySensor,
                      t.drivesMainReadout);
}

QString deleteMessage(const std::optional<CustomMode>& pending) {
    const QString name = pending ? QString::fromStdString(pending->name) : QString();
    // Curly quotes wrap the name; with no pending mode they wrap an empty string.
    return QChar(0x201C) + name + QChar(0x201D) + QStringLiteral(" will be removed. This can't be undone.");
}

}  // namespace brevanto::ModesViewPresenter
