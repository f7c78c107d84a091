/*
 * Wraps a SegmentedPicker labelled with the fan modes' titles and keeps it in step with the
 * engine. Clicks go through picked, which maps the segment to a mode and selects it unless a dust
 * cycle runs. Changes to manual targets, the active profile, turbo or the dust cycle's start
 * schedule refresh, which highlights the mode that current reads and enables the picker only
 * outside a dust cycle.
 */
#include "BrevantoApp/Views/Dashboard/FanControlModePicker.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"

namespace brevanto {

const QString& FanControlModePicker::title() {
    static const QString text = QStringLiteral("Fan Control");
    return text;
}

const QString& FanControlModePicker::disabledDuringDustCycle() {
    static const QString text =
        QStringLiteral("Unavailable while the dust cycle runs; the mode it started on returns when it ends.");
    return text;
}

FanControlModePicker::FanControlModePicker(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    QStringList titles;
    for (FanMode mode : FanControlMode::allModes) titles << FanControlMode::title(mode);
    picker_ = new SegmentedPicker(title(), titles, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picker_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(picker_, &SegmentedPicker::activated, this, &FanControlModePicker::picked);

    for (const FieldSignal* signal : {engine_.manualFanTargets.signal(), engine_.activeProfile.signal(),
                                      engine_.isTurboEngaged.signal(), engine_.dustCycleStartedAt.signal()}) {
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    refresh();
}

void FanControlModePicker::picked(int index) {
    // at() throws for an index outside the five segments instead of reading past the array.
    const FanMode mode = FanControlMode::allModes.at(std::size_t(index));
    // The picker moved its face already; it shows what the engine says next.
    refreshLater_.schedule();
    // During a dust cycle nothing is selected, and the refresh scheduled above puts back the
    // highlight the engine reads.
    if (engine_.isDustCycleRunning()) return;
    // Also for the highlighted segment: it reads the profile's id only, so it
    // can stand for a capped preset or a custom mode the choice replaces.
    FanControlMode::select(engine_, mode);
}

void FanControlModePicker::refresh() {
    const std::optional<FanMode> mode = FanControlMode::current(engine_);
    const bool enabled = !engine_.isDustCycleRunning();
    {
        // Signals are blocked so that the programmatic index change does not reach picked as
        // though it were a click; -1 highlights no segment, and the second argument is false on
        // the first refresh only.
        const QSignalBlocker blocker(picker_);
        picker_->setCurrentIndex(mode ? FanControlMode::index(*mode) : -1, !first_);
    }
    shown_ = mode;
    first_ = false;
    // Tooltips and descriptions are rewritten only when enablement flips, so frequent refreshes
    // leave them alone; once a cycle ends, the empty reason clears them.
    if (picker_->isEnabled() != enabled) {
        picker_->setEnabled(enabled);
        const QString reason = enabled ? QString() : disabledDuringDustCycle();
        picker_->setToolTip(reason.toHtmlEscaped());
        picker_->setAccessibleDescription(reason);
        for (int i = 0; i < picker_->count(); ++i) {
            picker_->segment(i)->setToolTip(reason.toHtmlEscaped());
            picker_->segment(i)->setAccessibleDescription(reason);
        }
        picker_->update();
    }
}

}  // namespace brevanto
