#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Panel/PanelCaption.h"

namespace brevanto {

namespace {

// The speed gauge when the symbol table draws one, else the speedometer.
std::string trailingSymbol() {
    return Symbols::find("gauge.with.needle") != nullptr ? "gauge.with.needle" : "speedometer";
}

}  // namespace

PanelSpeedSection::Presentation PanelSpeedSection::present(bool dragging, bool manualControl, double sliderValue,
                                                           const MenuBarPanelLogic::FanBounds& bounds) {
    Presentation p;
    p.readout = !dragging && !manualControl ? QStringLiteral("Drag to take over at a fixed speed")
                                            : MenuBarPanelLogic::rpmText(sliderValue, bounds);
    p.trailingSymbol = trailingSymbol();
    if (!manualControl) p.accessibleHint = QStringLiteral("Dragging takes over at a fixed fan speed");
    return p;
}

PanelSpeedSection::PanelSpeedSection(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), refresh_(this, [this] { reload(); }) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(makePanelCaption(QStringLiteral("Fan speed"), this), 0, Qt::AlignVCenter);
    // The readout takes all the room after the caption and keeps to its
    // trailing end, so it shrinks only when that room is short.
    readout_ = new ShrinkingLabel(QString(), Theme::controlDetailEmphasis(), panelSecondary(), 0.55,
                                  Qt::AlignRight | Qt::AlignVCenter, this);
    header->addWidget(readout_, 1, Qt::AlignVCenter);
    column->addLayout(header);

    slider_ = new CCSliderTrack(std::string(Symbols::kFan), trailingSymbol(), QStringLiteral("Fan Speed"),
                                [this](double v) {
                                    return MenuBarPanelLogic::rpmText(
                                        v, MenuBarPanelLogic::fanBounds(MenuBarPanelLogic::sortedFans(engine_.fans())));
                                },
                                this);
    column->addWidget(slider_);

    connect(slider_, &CCSliderTrack::valueEdited, this, [this](double v) {
        value_ = v;
        refresh_.run();
    });
    connect(slider_, &CCSliderTrack::editingChanged, this, &PanelSpeedSection::editingChanged);

    // The engine places the slider on these changes only, not as the fans move.
    const auto resync = [this] {
        syncPending_ = true;
        refresh_.schedule();
    };
    engine_.activeProfile.onChange(this, resync);
    engine_.manualFanTargets.onChange(this, resync);
    engine_.fans.onChange(this, [this] {
        // A panel shown before the first reading (the preview window at launch)
        // had nothing to place the slider from: the first fans place it.
        if (awaitingFans_ && !engine_.fans().empty()) syncPending_ = true;
        refresh_.schedule();
    });
    // On appearance: placed from the engine at once.
    syncPending_ = true;
    reload();
}

void PanelSpeedSection::editingChanged(bool editing) {
    dragging_ = editing;
    if (!editing) {
        // The release locks every fan at the speed shown; the new profile then places the thumb.
        const auto bounds = MenuBarPanelLogic::fanBounds(MenuBarPanelLogic::sortedFans(engine_.fans()));
        engine_.setConstantRPM(MenuBarPanelLogic::rpmAt(value_, bounds));
    }
    refresh_.run();
}

void PanelSpeedSection::sync() {
    MenuBarPanelLogic::SliderSync input;
    input.dragging = dragging_;
    input.activeProfile = engine_.activeProfile();
    input.manualFanTargets = engine_.manualFanTargets();
    input.fans = MenuBarPanelLogic::sortedFans(engine_.fans());
    const std::optional<double> value = MenuBarPanelLogic::syncedSliderValue(input);
    if (value) value_ = *value;
    if (!dragging_) awaitingFans_ = !value && input.fans.empty();
}

void PanelSpeedSection::reload() {
    if (syncPending_) {
        syncPending_ = false;
        sync();
    }
    const auto bounds = MenuBarPanelLogic::fanBounds(MenuBarPanelLogic::sortedFans(engine_.fans()));
    const bool manual = MenuBarPanelLogic::isManualControl(engine_.manualFanTargets(), engine_.activeProfile());
    Presentation next = present(dragging_, manual, value_, bounds);
    // Shown without telling anyone: a refresh never writes back.
    slider_->setValue(value_);
    if (next == presentation_ && !readout_->text().isEmpty()) return;
    presentation_ = std::move(next);
    readout_->setText(presentation_.readout);
    slider_->setHint(presentation_.accessibleHint);
}

}  // namespace brevanto
