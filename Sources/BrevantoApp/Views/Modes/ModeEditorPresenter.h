#pragma once
// The mode editor's own copy of a mode while the user changes it (the draft),
// and what the editor shows for it: title, symbol swatches, speed texts, the
// two sensor pickers with their selection, and whether Save is allowed. Pure:
// the draft and the engine's device-sensor list in, texts and flags out; the
// ModeEditorSheet widget applies them and writes the user's changes into the
// draft. Nothing reaches the engine until the finished mode is saved.
//
// A stored sensor that no option stands for (a device sensor that is not there
// today) gets an option of its own, its id marked unavailable, selected while
// the draft holds it; so the picker never shows another sensor than the one
// Save would write.
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/Views/Modes/ModeSensorPickerLogic.h"
#include "BrevantoShared/CustomMode.h"
#include "BrevantoShared/DeviceSensorMap.h"
#include "Platform/Foundation/Uuid.h"

namespace brevanto {

struct ModeEditorDraft {
    bool isEditing = false;
    Uuid id;
    QString name;  // as typed
    std::string symbolName;
    double percentage = 0.5;
    bool isFixedSpeed = false;
    ModeSensor controlSensor = ModeSensor::source(ControlSource::hottest);
    // None: the display follows the trigger sensor.
    std::optional<ModeSensor> displaySensorChoice;
    bool drivesMainReadout = false;

    // From the mode as it is now; without one, a new mode under a new random id.
    static ModeEditorDraft seeded(const std::optional<CustomMode>& seed);

    // The name without white space and line breaks at either end.
    QString trimmedName() const { return name.trimmed(); }
    bool canSave() const { return !trimmedName().isEmpty(); }
    // The mode Save hands on (its speed clamped to 0...1 by the mode).
    CustomMode finished() const;

    bool operator==(const ModeEditorDraft&) const = default;
};

struct ModeSymbolSwatchState {
    std::string symbolName;
    bool selected = false;
    QString accessibleName;  // the name with its dots as spaces
    QString toolTip;

    bool operator==(const ModeSymbolSwatchState&) const = default;
};

struct ModeSensorPickerItem {
    std::string optionID;
    QString label;
    bool available = true;  // false for a stored sensor no longer listed

    bool operator==(const ModeSensorPickerItem&) const = default;
};

struct ModeEditorState {
    QString title;
    bool saveEnabled = false;
    std::vector<ModeSymbolSwatchState> swatches;
    int speedStyleIndex = 0;  // 0 Minimum, 1 Fixed
    QString speedWord;
    QString percentText;
    QString sliderAccessibleName;
    QString speedCaption;
    std::vector<ModeSensorPickerItem> triggerItems;
    int triggerIndex = 0;
    std::vector<ModeSensorPickerItem> displayItems;
    int displayIndex = 0;

    bool operator==(const ModeEditorState&) const = default;
};

namespace ModeEditorPresenter {

inline const QString newTitle = QStringLiteral("New Mode");
inline const QString editTitle = QStringLiteral("Edit Mode");
inline const QString namePlaceholder = QStringLiteral("Name");
inline const QString symbolCaption = QStringLiteral("Symbol");
inline const QString speedCaption = QStringLiteral("Speed");
inline const QString speedStyleLabel = QStringLiteral("Speed Style");
inline const QString minimumSegment = QStringLiteral("Minimum");
inline const QString fixedSegment = QStringLiteral("Fixed");
// What the slider means in each speed style.
inline const QString minimumSpeedNote =
    QStringLiteral("Fans never drop below this. They still speed up if your Mac gets hot.");
inline const QString fixedSpeedNote = QStringLiteral("Fans hold this speed. They still rise if your Mac overheats.");
inline const QString triggerCaption = QStringLiteral("Trigger Sensor");
inline const QString triggerNote = QStringLiteral("Fans respond to this sensor while the mode is engaged.");
inline const QString displayCaption = QStringLiteral("Display Sensor");
inline const QString displayNote =
    QStringLiteral("Shown on this mode's row below, and on the Dashboard/menu bar if Main Readout is on.");
inline const QString mainReadoutToggle = QStringLiteral("Also show this on the Dashboard and menu bar");
inline const QString cancelButton = QStringLiteral("Cancel");
inline const QString saveButton = QStringLiteral("Save");
// Appended to the id of a stored sensor that is not listed today.
inline const QString unavailableSuffix = QStringLiteral(" (unavailable)");

ModeEditorState present(const ModeEditorDraft& draft, std::span<const DeviceSensorReading> deviceSensors);

// The items of the two pickers, with the one for a stored sensor that no
// option stands for, and the index of the item the draft holds.
std::vector<ModeSensorPickerItem> triggerItems(const ModeEditorDraft& draft,
                                               std::span<const DeviceSensorReading> deviceSensors, int* selected);
std::vector<ModeSensorPickerItem> displayItems(const ModeEditorDraft& draft,
                                               std::span<const DeviceSensorReading> deviceSensors, int* selected);

// The user picked an item: its sensor goes into the draft. An id that stands
// for no sensor leaves the trigger as it was and clears the display sensor
// ("Same as trigger").
void pickTrigger(ModeEditorDraft& draft, std::string_view optionID, std::span<const DeviceSensorReading> deviceSensors);
void pickDisplay(ModeEditorDraft& draft, std::string_view optionID, std::span<const DeviceSensorReading> deviceSensors);

}  // namespace ModeEditorPresenter

}  // namespace brevanto
