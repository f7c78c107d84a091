/*
 * Builds the Dashboard's fan card and keeps it in step with the engine. A change to any engine
 * field it watches, or to the host's competing controller, schedules a refresh. refresh reads
 * these through the presenter into state_, shows or hides the rows, and sets the status, the
 * source pop-up and the note before calling arrangeGauges. arrangeGauges keeps one Gauge per fan
 * id, a meter and a warning badge placed by a GaugeCell, and creates, updates or deletes gauges to
 * match the engine's fans. The dust-cycle control opens one DustCycleSheet at a time.
 */
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/OwnedDialog.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WheelGuard.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/DustCycleSheet.h"
#include "BrevantoApp/Views/Dashboard/FanControlModePicker.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Modes/SymbolView.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace Presenter = DashboardFanModulePresenter;

namespace {

// Built from the pointer and the size, so only the view's own length is read, with no terminator
// needed.
QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// One gauge's place in the row: the meter in the middle of an equal share of
// the width, and the health badge in the share's top trailing corner. The
// share keeps a badge's width free on either side of the meter, so the badge
// never covers the meter's figure or unit however narrow the row.
class GaugeCell final : public QWidget {
public:
    GaugeCell(FanFlowMeter* meter, FanHealthBadgeView* badge, QWidget* parent)
        : QWidget(parent), meter_(meter), badge_(badge) {
        auto* layout = new QHBoxLayout(this);
        // Margins one badge wide on both sides keep the meter clear of the badge in either reading
        // direction.
        layout->setContentsMargins(FanHealthBadgeView::side, 0, FanHealthBadgeView::side, 0);
        meter_->setParent(this);
        layout->addWidget(meter_, 0, Qt::AlignHCenter | Qt::AlignTop);
        badge_->setParent(this);
        // Hidden until arrangeGauges finds a warning for this fan.
        badge_->hide();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeBadge();
    }
    bool event(QEvent* event) override {
        // The meter's geometry settles after a layout pass or on show, not only on resize, so the
        // badge is placed again then too.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) placeBadge();
        return QWidget::event(event);
    }

public:
    void placeBadge() {
        // The trailing corner: the right edge when reading left to right, x 0 when right to left;
        // its top lines up with the meter's.
        const int x = isRightToLeft() ? 0 : width() - FanHealthBadgeView::side;
        badge_->setGeometry(x, meter_->geometry().top(), FanHealthBadgeView::side, FanHealthBadgeView::side);
        // Raised so the badge stays above the meter where they meet.
        badge_->raise();
    }

private:
    FanFlowMeter* meter_;
    FanHealthBadgeView* badge_;
};

// The stand-in for the gauges without fans: a large symbol, a title and a
// description, centred, 160 points high.
QWidget* makeEmptyState(ThemedLabel*& description, QWidget* parent) {
    auto* box = new QWidget(parent);
    // Fixed at 160 points high with an expanding width, so it fills the gauges' row.
    box->setFixedHeight(DashboardFanModule::emptyStateHeight);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new SymbolView("fan.slash", 40, SystemColor::secondary(), box), 0, Qt::AlignHCenter);
    auto* title = new ThemedLabel(Presenter::kEmptyTitle, Theme::rowValueLarge(), Theme::primary(), box);
    column->addWidget(title, 0, Qt::AlignHCenter);
    // Handed back through the reference so refresh can set the explanation later.
    description = new ThemedLabel(QString(), Theme::captionRole(), SystemColor::secondary(), box);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter);
    description->setMaximumWidth(420);
    // Centred by stretches, not by an alignment flag: an aligned label gets
    // its one-line height and a long explanation would be cut off.
    auto* descriptionRow = new QHBoxLayout();
    descriptionRow->addStretch(1);
    // A weight of 1000 against the stretches' 1 gives the label nearly all the width, up to its
    // 420 maximum, and splits what is left evenly on either side.
    descriptionRow->addWidget(description, 1000);
    descriptionRow->addStretch(1);
    column->addLayout(descriptionRow);
    column->addStretch(1);
    return box;
}

}  // namespace

// ---- the badge ---------------------------------------------------------------------------

namespace {

// The badge for assistive technologies: named by its warning, described by its help.
class BadgeAccessible final : public QAccessibleWidget {
public:
    explicit BadgeAccessible(FanHealthBadgeView* badge) : QAccessibleWidget(badge) {}
    QString text(QAccessible::Text t) const override {
        const FanHealthBadge& badge = static_cast<const FanHealthBadgeView*>(widget())->badge();
        // Falls back to the badge's label and help only while no explicit accessible name or
        // description is set.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return badge.accessibleLabel;
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) return badge.help;
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

FanHealthBadgeView::FanHealthBadgeView(QWidget* parent) : QWidget(parent) {
    installAccessibleInterface<FanHealthBadgeView, BadgeAccessible>();
    setFixedSize(side, side);
    setAttribute(Qt::WA_NoSystemBackground);
    // Repainted when the appearance changes, because the warning colour is resolved at each paint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void FanHealthBadgeView::setBadge(const FanHealthBadge& badge) {
    // An equal badge changes nothing and sends no announcement.
    if (badge == badge_) return;
    const bool renamed = badge.accessibleLabel != badge_.accessibleLabel;
    badge_ = badge;
    // Escaped so the help shows as plain text in the tool tip.
    setToolTip(badge.help.toHtmlEscaped());
    // Assistive technologies hear of a new name only when the label changed, not just the help.
    if (renamed) accessibility::announce(this, QAccessible::NameChanged);
}

void FanHealthBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph box is the strong control-detail font's size plus 4, centred in the square.
    const double glyph = Theme::controlDetailStrong().pixelSize() + 4;
    const QRectF box((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    Symbols::drawSymbol(painter, "exclamationmark.triangle.fill", box, Theme::warningTextColor().resolve(this), 0,
                        QFont::DemiBold);
}

// ---- the card ------------------------------------------------------------------------------

struct DashboardFanModule::Gauge {
    // Plain pointers: the GaugeCell is a child of gaugeRow_ and takes the meter and the badge as
    // its children.
    GaugeCell* cell = nullptr;
    FanFlowMeter* meter = nullptr;
    FanHealthBadgeView* badge = nullptr;
};

DashboardFanModule::DashboardFanModule(DashboardHost& host, QWidget* parent)
    : DashboardCard(Presenter::kTitle, parent), host_(host), engine_(host.engine()) {
    setAccessibleName(Presenter::kTitle);
    QVBoxLayout* body = column();
    body->setSpacing(rowSpacing);
    body->setAlignment(Qt::AlignTop);

    // The header: the title, and the dust-cycle control at the trailing end.
    header()->setSpacing(12);
    titleLabel()->setAccessibleName(Presenter::kTitle);
    header()->addStretch(1);
    // refresh shows or hides it according to state_.
    dust_ = new DustCycleControl(engine_, this);
    header()->addWidget(dust_, 0, Qt::AlignVCenter);

    noFans_ = new ThemedLabel(Presenter::kNoFans, Theme::rowLabel(), SystemColor::secondary(), this);
    body->addWidget(noFans_);
    controls_ = new QWidget(this);
    auto* controlColumn = new QVBoxLayout(controls_);
    controlColumn->setContentsMargins(0, 0, 0, 0);
    controlColumn->setSpacing(6);
    picker_ = new FanControlModePicker(engine_, controls_);
    controlColumn->addWidget(picker_);
    status_ = new CrossFadeLabel(QString(), Theme::rowLabel(), SystemColor::secondary(), Theme::smooth, controls_);
    controlColumn->addWidget(status_);
    body->addWidget(controls_);

    // "Based on": the caption, the pop-up sized to its items, and the note beneath.
    auto* basedOnColumn = new QVBoxLayout();
    basedOnColumn->setSpacing(4);
    auto* basedOnRow = new QHBoxLayout();
    basedOnRow->setSpacing(6);
    auto* caption = new ThemedLabel(Presenter::kBasedOn, Theme::captionRole(), SystemColor::secondary(), this);
    basedOnRow->addWidget(caption, 0, Qt::AlignVCenter);
    basedOn_ = new ThemedComboBox(this);
    // Items go in allCases order. refresh selects by the source's value as an index, and the
    // activated handler maps an index back through allCases, so the two agree only while this
    // order holds.
    for (const ControlSource source : ControlSource::allCases()) basedOn_->addItem(qstring(source.displayName()));
    basedOn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    basedOn_->setAccessibleName(Presenter::kBasedOn);
    // The guard keeps page scrolling from changing the source before the pop-up is focused.
    WheelGuard::install(basedOn_);
    basedOn_->setToolTip(Presenter::kBasedOnHelp.toHtmlEscaped());
    caption->setBuddy(basedOn_);
    basedOnRow->addWidget(basedOn_, 0, Qt::AlignVCenter);
    basedOnRow->addStretch(1);
    basedOnColumn->addLayout(basedOnRow);
    note_ = new ThemedLabel(QString(), Theme::captionRole(), SystemColor::secondary(), this);
    note_->setWordWrap(true);
    basedOnColumn->addWidget(note_);
    body->addLayout(basedOnColumn);
    // activated fires only on the user's choice, so the selection refresh makes never writes back
    // to the engine.
    connect(basedOn_, &QComboBox::activated, this, [this](int index) {
        // An index outside allCases, such as -1, is ignored.
        if (index < 0 || index >= int(ControlSource::allCases().size())) return;
        engine_.controlSource.assign(ControlSource::allCases()[std::size_t(index)]);
    });

    empty_ = makeEmptyState(emptyDescription_, this);
    body->addWidget(empty_);
    gaugeRow_ = new QWidget(this);
    gaugeLayout_ = new QHBoxLayout(gaugeRow_);
    gaugeLayout_->setContentsMargins(0, gaugePadding, 0, gaugePadding);
    gaugeLayout_->setSpacing(gaugeSpacing);
    body->addWidget(gaugeRow_);

    connect(dust_, &DustCycleControl::dustCycleRequested, this, &DashboardFanModule::presentDustCycleSheet);
    for (const FieldSignal* signal :
         {engine_.fans.signal(), engine_.smcAvailable.signal(), engine_.helperState.signal(),
          engine_.hasDiscoveredSensors.signal(), engine_.controlSource.signal(),
          engine_.controlSourceUnavailable.signal(),
          engine_.fanHealthWarnings.signal(), engine_.activeCustomModeID.signal(), engine_.customModes.signal(),
          engine_.drivingStatusSubtitle.signal()}) {
        // Every watched change only schedules; the constructor's direct refresh fills the card at
        // once.
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    connect(&host_, &DashboardHost::competingFanControllerChanged, this, [this] { refreshLater_.schedule(); });
    // This first refresh finds refreshed_ false, so nothing animates on construction.
    refresh();
}

// Defined here, where Gauge is complete, so gauges_'s unique_ptr values can be destroyed.
DashboardFanModule::~DashboardFanModule() = default;

FanFlowMeter* DashboardFanModule::gauge(int fan) const {
    const auto found = gauges_.find(fan);
    return found == gauges_.end() ? nullptr : found->second->meter;
}

DustCycleSheet* DashboardFanModule::dustCycleSheet() const { return sheet_; }

FanHealthBadgeView* DashboardFanModule::badge(int fan) const {
    const auto found = gauges_.find(fan);
    // Also null while the badge is hidden, so a caller sees a badge only while a warning shows.
    return found == gauges_.end() || found->second->badge->isHidden() ? nullptr : found->second->badge;
}

void DashboardFanModule::refresh() {
    DashboardFanModuleState next =
        Presenter::present(Presenter::read(engine_, host_.competingFanController()));
    // Every refresh after the first animates the status text.
    const bool animated = refreshed_;
    refreshed_ = true;
    state_ = std::move(next);

    dust_->setVisible(state_.showsDustCycleControl);
    // While the first reading is awaited, both noFans_ and the empty state stay hidden; with fans,
    // the controls and the gauges show instead.
    const bool noFans = !state_.hasFans && !state_.awaitingFirstReading;
    noFans_->setVisible(noFans);
    controls_->setVisible(state_.hasFans);
    status_->setText(state_.drivingStatus, animated);
    {
        // Signals are blocked while the pop-up follows the state.
        const QSignalBlocker blocker(basedOn_);
        basedOn_->setCurrentIndex(int(state_.controlSource.value()));
    }
    note_->setText(state_.basedOnNote.value_or(QString()));
    // The note shows only when the state gives one, and is set to an empty string otherwise.
    note_->setVisible(state_.basedOnNote.has_value());
    emptyDescription_->setText(state_.emptyDescription);
    empty_->setVisible(noFans);
    gaugeRow_->setVisible(state_.hasFans);
    arrangeGauges(animated);
}

void DashboardFanModule::arrangeGauges(bool) {
    const std::map<int, FanStatus>& fans = engine_.fans();
    // Gauges of fans that left go; they are hidden now and deleted later.
    for (auto it = gauges_.begin(); it != gauges_.end();) {
        if (fans.contains(it->first)) {
            ++it;
            continue;
        }
        gaugeLayout_->removeWidget(it->second->cell);
        it->second->cell->hide();
        // Hidden at once and deleted once control returns to the event loop, with its meter and
        // badge as children.
        it->second->cell->deleteLater();
        it = gauges_.erase(it);
    }
    bool added = false;
    for (const int id : state_.gaugeIDs) {
        const auto fan = fans.find(id);
        // Checked before gauges_[id], so an id without a fan never creates an empty entry.
        if (fan == fans.end()) continue;
        auto& gauge = gauges_[id];
        if (!gauge) {
            gauge = std::make_unique<Gauge>();
            // The meter and the badge start without a parent; the GaugeCell takes both.
            gauge->meter = new FanFlowMeter(engine_, fan->second, state_.gaugeIDs, FanFlowMeter::Style::regular);
            gauge->badge = new FanHealthBadgeView();
            gauge->cell = new GaugeCell(gauge->meter, gauge->badge, gaugeRow_);
            added = true;
        } else {
            // An existing meter is given the fan's latest status and ids, not rebuilt.
            gauge->meter->setFan(fan->second, state_.gaugeIDs);
        }
        const auto badge = state_.badges.find(id);
        if (badge != state_.badges.end()) gauge->badge->setBadge(badge->second);
        // The badge shows only while the state holds a warning for this fan; while hidden it keeps
        // its last badge.
        gauge->badge->setVisible(badge != state_.badges.end());
    }
    // The row is rebuilt only when a gauge was added: every cell leaves and is re-added in gauges_
    // order, each with stretch 1.
    if (added) {
        // In fan order, each with an equal share of the row.
        for (const auto& [id, gauge] : gauges_) gaugeLayout_->removeWidget(gauge->cell);
        for (const auto& [id, gauge] : gauges_) {
            gaugeLayout_->addWidget(gauge->cell, 1);
            // Shown explicitly, because a new cell is created under a row that may already be
            // visible.
            gauge->cell->show();
        }
    }
}

void DashboardFanModule::presentDustCycleSheet() {
    // A sheet already open is brought forward rather than a second one opened.
    if (sheet_) {
        sheet_->raise();
        sheet_->activateWindow();
        return;
    }
    // The card is the sheet's parent.
    sheet_ = new DustCycleSheet(engine_, this);
    // Closed, the sheet leaves the focus on the control that asked for it
    // (its Cancel once a cycle runs).
    openOwnedDialog(*sheet_, nullptr, dust_->dustButton());
}

}  // namespace brevanto
