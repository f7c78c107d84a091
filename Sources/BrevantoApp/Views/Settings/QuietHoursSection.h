#pragma once
// The Settings form's Quiet Hours section: "Automatically switch to Quiet",
// the "From" and "Until" time pickers (usable only while the schedule is on,
// always showing the stored times), "Quiet during meetings" and the caption.
// A picked time is stored as hour × 60 + minute; a stored minute m shows as
// hour m / 60, minute m % 60, with no date involved. The pickers take the
// wheel only once focused; until then it scrolls the form. apply() shows the
// presenter's state without writing.
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/ThemedTimeField.h"

namespace brevanto {

class BrevantoEngine;
class ThemedSwitch;
struct QuietHoursSectionState;

class QuietHoursSection : public CCModuleCard {
    Q_OBJECT
public:
    QuietHoursSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const QuietHoursSectionState& state);

    ThemedSwitch* scheduleToggle() const { return schedule_; }
    ThemedTimeField* fromPicker() const { return from_; }
    ThemedTimeField* untilPicker() const { return until_; }
    ThemedSwitch* meetingToggle() const { return meeting_; }

private:
    BrevantoEngine& engine_;
    ThemedSwitch* schedule_;
    ThemedTimeField* from_;
    ThemedTimeField* until_;
    ThemedSwitch* meeting_;
};

}  // namespace brevanto
