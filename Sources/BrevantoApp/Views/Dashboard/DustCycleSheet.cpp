/*
 * Builds the dust cycle's confirmation dialog and keeps its hold control in step with whether the
 * engine would accept a start. The constructor lays out a fixed-size column on a backdrop: the
 * title and two wrapped paragraphs, a stretch, the hold control with its caption and refusal
 * label, then Cancel. Six engine fields each schedule a refresh, which asks the engine for a
 * refusal, disables the hold control and shows the reason while one stands, and refits the sheet
 * when the reason's text or visibility changed. A completed hold starts the cycle and accepts the
 * dialog; Cancel rejects it.
 */
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/SheetBackdrop.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"

namespace brevanto {

namespace {

// A wrapped label centred by an alignment flag is laid out at its one-line
// height: it is given the height of its lines at its fixed width instead.
void fitHeight(ThemedLabel* label) { label->setFixedHeight(std::max(0, label->heightForWidth(label->width()))); }

// Word wrap is turned on and the width fixed before fitHeight asks heightForWidth, so the height
// is measured at the same 340 the sheet lays the paragraph out at.
ThemedLabel* paragraph(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent) {
    auto* label = new ThemedLabel(text, font, std::move(color), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFixedWidth(DustCycleSheet::textWidth);
    fitHeight(label);
    return label;
}

}  // namespace

const QString& DustCycleSheet::title() {
    static const QString text = QStringLiteral("Dust Cycle");
    return text;
}

const QString& DustCycleSheet::description() {
    static const QString text = QStringLiteral(
        "Pulses the fans through five spin-up / spin-down cycles (~25 seconds) to shake loose surface dust.");
    return text;
}

const QString& DustCycleSheet::note() {
    static const QString text = QStringLiteral(
        "Ends automatically and returns to your current mode. Not a substitute for physically cleaning vents.");
    return text;
}

const QString& DustCycleSheet::caption() {
    static const QString text = QStringLiteral("Press and hold: a deliberate act, like the hardware it commands.");
    return text;
}

// One sentence for each refusal, shown under the hold control and repeated as its tooltip and
// accessible description.
QString DustCycleSheet::refusalText(DustCycle::StartRefusal refusal) {
    using Refusal = DustCycle::StartRefusal;
    switch (refusal) {
        case Refusal::noFans: return QStringLiteral("This Mac has no controllable fans.");
        case Refusal::helperNotConnected: return QStringLiteral("The fan-control helper isn't connected.");
        case Refusal::cycleRunning: return QStringLiteral("A dust cycle is already running.");
        case Refusal::manualControl:
            return QStringLiteral("Not available under manual control. Choose another mode first.");
        case Refusal::cooldown: return QStringLiteral("Not available during a cooldown.");
        case Refusal::turbo: return QStringLiteral("Not available while Turbo is on.");
    }
    return {};
}

DustCycleSheet::DustCycleSheet(BrevantoEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    setWindowTitle(title());
    // Window-modal blocks only the parent window; with WA_DeleteOnClose the sheet frees itself
    // when closed, so no caller may keep a pointer to it afterwards.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(minimumWidth);
    followEngineEnvironment(this, engine_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // As large as its content and no larger: nothing to resize or maximise.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* ground = new SheetBackdrop(this);
    outer->addWidget(ground);

    auto* column = new QVBoxLayout(ground);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    auto* header = new QVBoxLayout();
    header->setContentsMargins(0, 12, 0, 0);
    header->setSpacing(12);
    auto* heading = new ThemedLabel(title(), Theme::dialogTitle(), Theme::primary(), ground);
    header->addWidget(heading, 0, Qt::AlignHCenter);
    auto* paragraphs = new QVBoxLayout();
    paragraphs->setSpacing(6);
    paragraphs->addWidget(paragraph(description(), Theme::rowLabel(), Theme::primary(), ground), 0, Qt::AlignHCenter);
    paragraphs->addWidget(paragraph(note(), Theme::captionRole(), SystemColor::tertiary(), ground), 0,
                          Qt::AlignHCenter);
    header->addLayout(paragraphs);
    column->addLayout(header);
    column->addStretch(1);

    auto* holdBlock = new QVBoxLayout();
    holdBlock->setSpacing(8);
    hold_ = new HoldToStartControl(ground);
    holdBlock->addWidget(hold_, 0, Qt::AlignHCenter);
    holdBlock->addWidget(paragraph(caption(), Theme::captionRole(), SystemColor::secondary(), ground), 0,
                         Qt::AlignHCenter);
    // The refusal label starts empty and is shown or hidden only by refresh; its warning colour
    // sets it apart from the caption above it.
    refusal_ = paragraph(QString(), Theme::captionRole(), Theme::warningTextColor(), ground);
    holdBlock->addWidget(refusal_, 0, Qt::AlignHCenter);
    column->addLayout(holdBlock);

    cancel_ = new CCActionButton(QStringLiteral("Cancel"), false, ground);
    // Never the default button: Return must not act in this sheet.
    cancel_->setAutoDefault(false);
    cancel_->setDefault(false);
    // Expanding horizontally, Cancel spans the full width of the column.
    cancel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* cancelRow = new QVBoxLayout();
    cancelRow->setContentsMargins(0, 0, 0, 12);
    cancelRow->addWidget(cancel_);
    column->addLayout(cancelRow);

    // Cancel and Escape both reject; only the hold control's triggered signal leads to start and
    // accept.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(hold_, &HoldToStartControl::triggered, this, &DustCycleSheet::start);
    // Each of these fields corresponds to one of the refusals (fans, helper, a running cycle,
    // manual targets, turbo, a cooldown), so a change to any of them can enable or disable the
    // hold control.
    for (const FieldSignal* signal :
         {engine_.fans.signal(), engine_.helperState.signal(), engine_.dustCycleStartedAt.signal(),
          engine_.manualFanTargets.signal(), engine_.isTurboEngaged.signal(), engine_.cooldownEndDate.signal()}) {
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    // The refresh runs before adjustSize, so the first size already makes room for a reason when a
    // start is refused as the sheet opens.
    refresh();
    adjustSize();
}

void DustCycleSheet::refresh() {
    // With turbo engaged, for example, the refusal is turbo: the hold control is disabled and "Not
    // available while Turbo is on." shows beneath it.
    const std::optional<DustCycle::StartRefusal> refusal = engine_.dustCycleStartRefusal();
    const QString reason = refusal ? refusalText(*refusal) : QString();
    hold_->setEnabled(!refusal);
    // Told only when the reason changes: the sheet refreshes as the fans move.
    if (hold_->accessibleDescription() != reason) hold_->setAccessibleDescription(reason);
    // Escaped so the reason shows as plain text; an empty reason clears the tooltip.
    hold_->setToolTip(reason.toHtmlEscaped());
    // Compared before setText, because afterwards the old text is gone: a new reason, or a label
    // that appears or disappears, means the sheet must fit its content again.
    const bool resized = refusal_->text() != reason || refusal_->isVisibleTo(this) != refusal.has_value();
    refusal_->setText(reason);
    // Measured for every reason, since a longer one may wrap onto more lines.
    fitHeight(refusal_);
    refusal_->setVisible(refusal.has_value());
    // The sheet grows or shrinks with the reason, so nothing overlaps.
    if (resized) adjustSize();
}

void DustCycleSheet::start() {
    // Reached only through the hold control's triggered signal, and refresh disables that control
    // while the engine would refuse; the sheet then closes with accept.
    engine_.startDustCycle();
    accept();
}

}  // namespace brevanto
