#pragma once
// What the Modes page shows: the header, the notice on a Mac without fans,
// and either one row per custom mode or the empty state with a starter per
// template; also the delete question and the modes the starters add. Pure:
// engine state in, texts out; the ModesView widget applies them.
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"
#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/DeviceSensorMap.h"

namespace brevanto {

// Which editor the page has open: one for an existing mode, or for a new one.
class ModeEditorTarget {
public:
    static ModeEditorTarget edit(CustomMode mode) { return ModeEditorTarget(std::move(mode)); }
    static ModeEditorTarget makeNew() { return ModeEditorTarget(std::nullopt); }

    bool isNew() const { return !mode_.has_value(); }
    // The mode being edited; none for a new one.
    const std::optional<CustomMode>& mode() const { return mode_; }
    // The mode's id in its standard text form, or "new".
    std::string id() const { return mode_ ? mode_->id().toString() : std::string("new"); }

    bool operator==(const ModeEditorTarget&) const = default;

private:
    explicit ModeEditorTarget(std::optional<CustomMode> mode) : mode_(std::move(mode)) {}
    std::optional<CustomMode> mode_;
};

struct ModeStarterState {
    std::string symbolName;
    QString name;
    QString speedText;  // "70% fixed"
    QString accessibleName;
    QString accessibleHint;

    bool operator==(const ModeStarterState&) const = default;
};

struct ModesViewState {
    bool showsFanlessNotice = false;
    // A row per mode, in the list's order; empty shows the empty state.
    std::vector<ModeRowState> rows;

    bool showsEmptyState() const { return rows.empty(); }
    bool operator==(const ModesViewState&) const = default;
};

namespace ModesViewPresenter {

inline const QString title = QStringLiteral("Modes");
inline const QString addAccessibleName = QStringLiteral("Add Mode");
inline const QString addToolTip = QStringLiteral("Add a custom mode");
inline const QString fanlessNotice = QStringLiteral("This Mac has no controllable fans.");
inline const QString emptyTitle = QStringLiteral("No custom modes yet");
inline const QString emptyBody = QStringLiteral(
    "A custom mode is one tap for a fan speed you pick. Gaming holds the fans at 70%. "
    "Start from a template, or build your own.");
inline const QString newModeButton = QStringLiteral("New Custom Mode\u2026");
inline const QString deleteTitle = QStringLiteral("Delete this mode?");
inline const QString deleteAction = QStringLiteral("Delete");
inline const QString cancelAction = QStringLiteral("Cancel");

struct Input {
    std::span<const CustomMode> modes{};
    std::optional<Uuid> activeCustomModeID{};
    bool hasFans = false;
    std::function<std::optional<double>(const ModeSensor&)> temperature{};
    std::span<const DeviceSensorReading> deviceSensors{};
    bool fahrenheit = false;
    bool precise = true;
};

ModesViewState present(const Input& input);

// Why a row cannot engage: none with fans, else the fan-less notice.
std::optional<QString> inertReason(bool hasFans);

// The starter card of a template.
ModeStarterState starter(const CustomMode& modeTemplate);
// The mode a starter adds: the template's fields under a new random id.
CustomMode modeFromTemplate(const CustomMode& modeTemplate);

// “Name” will be removed. This can't be undone. (an empty name part with no mode)
QString deleteMessage(const std::optional<CustomMode>& pending);

}  // namespace ModesViewPresenter

}  // namespace brevanto
