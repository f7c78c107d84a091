/*
 * Builds the mode editor's displayed state from a draft and the device-sensor list, and writes
 * picker choices back into the draft. Both pickers go through picker(): the listed options, plus a
 * trailing option for a stored sensor that no listed option matches. items() turns that into
 * labelled items, marking appended ones unavailable. pickTrigger and pickDisplay rebuild the same
 * picker, so an appended option's id still resolves to its sensor. seeded and finished convert
 * between a CustomMode and a draft.
 */
#include "BrevantoApp/Views/Modes/ModeEditorPresenter.h"

#include <algorithm>

#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"

namespace brevanto {

namespace {

// A picker's options: the listed ones, then one for the stored sensor when no
// listed option stands for it; and the one the draft holds.
struct Picker {
    std::vector<ModeSensorPickerOption> options;
    // Options at this index or above were appended, not listed.
    std::size_t listed = 0;
    std::size_t selected = 0;  // the first option when nothing is stored
};

// Example: three listed options and a stored sensor matching none give a fourth option, with
// listed 3 and selected 3.
Picker picker(std::vector<ModeSensorPickerOption> options, const std::optional<ModeSensor>& stored) {
    Picker p{std::move(options), 0, 0};
    p.listed = p.options.size();
    // Nothing stored: selected stays 0 and nothing is appended.
    if (!stored) return p;
    const auto found = std::find_if(p.options.begin(), p.options.end(),
                                    [&](const ModeSensorPickerOption& o) { return o.sensor == stored; });
    if (found != p.options.end()) {
        p.selected = std::size_t(found - p.options.begin());
        return p;
    }
    // Only a device sensor can be missing: the control sources are always offered.
    p.options.push_back(ModeSensorPickerLogic::option(*stored, stored->sensorID().value_or(std::string())));
    p.selected = p.options.size() - 1;
    return p;
}

// controlSensor always holds a sensor, so this picker always selects a matching or an appended
// option.
Picker triggerPicker(const ModeEditorDraft& draft, std::span<const DeviceSensorReading> sensors) {
    return picker(ModeSensorPickerLogic::triggerOptions(sensors), draft.controlSensor);
}

Picker displayPicker(const ModeEditorDraft& draft, std::span<const DeviceSensorReading> sensors) {
    return picker(ModeSensorPickerLogic::displayOptions(sensors), draft.displaySensorChoice);
}

std::vector<ModeSensorPickerItem> items(const Picker& p, int* selected) {
    std::vector<ModeSensorPickerItem> result;
    result.reserve(p.options.size());
    for (std::size_t i = 0; i < p.options.size(); ++i) {
        // Availability follows position alone: only appended options are unavailable and get the
        // suffix.
        const bool available = i < p.listed;
        QString label = QString::fromStdString(p.options[i].label);
        if (!available) label += ModeEditorPresenter::unavailableSuffix;
        result.push_back({p.options[i].id, label, available});
    }
    // selected may be null; then only the items are returned.
    if (selected) *selected = int(p.selected);
    return result;
}

}  // namespace

// A new draft gets a random id and the first curated symbol; every other field keeps its default
// (50 %, Minimum, the hottest source).
ModeEditorDraft ModeEditorDraft::seeded(const std::optional<CustomMode>& seed) {
    ModeEditorDraft d;
    if (!seed) {
        d.id = Uuid::random();
        d.symbolName = CustomMode::curatedSymbolNames().front();
        return d;
    }
    d.isEditing = true;
    d.id = seed->id();
    d.name = QString::fromStdString(seed->name);
    d.symbolName = seed->symbolName;
    d.percentage = seed->speed().percentage();
    d.isFixedSpeed = seed->speed().isFixed();
    d.controlSensor = seed->controlSensor;
    d.displaySensorChoice = seed->displaySensor;
    d.drivesMainReadout = seed->drivesMainReadout;
    return d;
}

CustomMode ModeEditorDraft::finished() const {
    // The speed style picks a fixed speed or a floor from the same percentage; the name is saved
    // trimmed.
    const ModeSpeed speed = isFixedSpeed ? ModeSpeed::fixed(percentage) : ModeSpeed::floor(percentage);
    return CustomMode(id, trimmedName().toStdString(), symbolName, speed, controlSensor, displaySensorChoice,
                      drivesMainReadout);
}

namespace ModeEditorPresenter {

std::vector<ModeSensorPickerItem> triggerItems(const ModeEditorDraft& draft,
                                               std::span<const DeviceSensorReading> deviceSensors, int* selected) {
    return items(triggerPicker(draft, deviceSensors), selected);
}

std::vector<ModeSensorPickerItem> displayItems(const ModeEditorDraft& draft,
                                               std::span<const DeviceSensorReading> deviceSensors, int* selected) {
    return items(displayPicker(draft, deviceSensors), selected);
}

ModeEditorState present(const ModeEditorDraft& draft, std::span<const DeviceSensorReading> deviceSensors) {
    ModeEditorState s;
    s.title = draft.isEditing ? editTitle : newTitle;
    s.saveEnabled = draft.canSave();
    for (const std::string& name : CustomMode::curatedSymbolNames()) {
        const QString text = QString::fromStdString(name);
        QString spoken = text;
        // The spoken name has its dots as spaces ("a.b" is read as "a b"); the tooltip is
        // HTML-escaped so the name shows as plain text.
        spoken.replace(u'.', u' ');
        s.swatches.push_back({name, name == draft.symbolName, spoken, text.toHtmlEscaped()});
    }
    // 0 and 1 follow the segment order Minimum, Fixed.
    s.speedStyleIndex = draft.isFixedSpeed ? 1 : 0;
    s.speedWord = draft.isFixedSpeed ? fixedSegment : minimumSegment;
    s.percentText = ModeRowFormatting::percentText(draft.percentage);
    s.sliderAccessibleName = draft.isFixedSpeed ? QStringLiteral("Fixed speed") : QStringLiteral("Minimum speed");
    s.speedCaption = draft.isFixedSpeed ? fixedSpeedNote : minimumSpeedNote;
    s.triggerItems = triggerItems(draft, deviceSensors, &s.triggerIndex);
    s.displayItems = displayItems(draft, deviceSensors, &s.displayIndex);
    return s;
}

void pickTrigger(ModeEditorDraft& draft, std::string_view optionID, std::span<const DeviceSensorReading> deviceSensors) {
    const Picker p = triggerPicker(draft, deviceSensors);
    // An id that resolves to no sensor leaves controlSensor as it was.
    if (const auto sensor = ModeSensorPickerLogic::sensor(optionID, p.options)) draft.controlSensor = *sensor;
}

void pickDisplay(ModeEditorDraft& draft, std::string_view optionID, std::span<const DeviceSensorReading> deviceSensors) {
    // The result is assigned as is, so an id matching no sensor clears the choice to none.
    draft.displaySensorChoice = ModeSensorPickerLogic::sensor(optionID, displayPicker(draft, deviceSensors).options);
}

}  // namespace ModeEditorPresenter

}  // namespace brevanto
