/*
 * Builds the settings form, a backdrop holding a scroll area whose centred column stacks the
 * sections in the order sections() returns, and keeps it current. Every engine field listed below,
 * the update model's flag and appearance changes schedule refreshLater_, whose callback is
 * refreshIfShown(). A hidden form only marks itself stale and catches up in showEvent(). refresh()
 * asks SettingsPresenter for one SettingsViewState built from the engine, the update model and the
 * login item, then hands each section its part through apply(). The login switch and the Restore
 * Defaults button are the only actions wired here; the sections wire their own controls.
 */
#include "BrevantoApp/Views/Settings/SettingsView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/UpdaterViewModel.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/FloatingWindowConfigurator.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Settings/AlertsSection.h"
#include "BrevantoApp/Views/Settings/FanBehaviorSection.h"
#include "BrevantoApp/Views/Settings/GeneralSection.h"
#include "BrevantoApp/Views/Settings/HelperSection.h"
#include "BrevantoApp/Views/Settings/LastErrorSection.h"
#include "BrevantoApp/Views/Settings/MenuBarSection.h"
#include "BrevantoApp/Views/Settings/PowerSection.h"
#include "BrevantoApp/Views/Settings/QuietHoursSection.h"
#include "BrevantoApp/Views/Settings/UpdatesSection.h"
#include "Platform/Appearance.h"
#include "Platform/PlatformError.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

// Delegates to the constructor below with the process's login item, so both paths build the form
// the same way.
SettingsView::SettingsView(BrevantoEngine& engine, UpdaterViewModel& updater, QWidget* parent)
    : SettingsView(engine, updater, loginitem::backend(), parent) {}

SettingsView::SettingsView(BrevantoEngine& engine, UpdaterViewModel& updater,
                           std::shared_ptr<LoginItemService> loginItem, QWidget* parent)
    : QWidget(parent), engine_(engine), updater_(updater), loginItem_(std::move(loginItem)) {
    setWindowTitle(QStringLiteral("Settings"));
    setMinimumSize(minimumFormSize);
    // The glass below reads the engine's scene and frost, following each change.
    followEngineEnvironment(this, engine_);

    // No margins, so the backdrop fills the whole widget and the scroll area fills the backdrop.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    backdrop_ = new AmbientBackdrop(engine_.backdropScene(), 1.0, this);
    outer->addWidget(backdrop_);
    // The backdrop starts with the scene of the moment and is handed each later scene here.
    engine_.backdropScene.onChange(backdrop_, [this] { backdrop_->setExplicitScene(engine_.backdropScene()); });
    // Floats the window the form is shown in.
    new FloatingWindowConfigurator(backdrop_);

    auto* backdropLayout = new QVBoxLayout(backdrop_);
    backdropLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = makePageScrollArea(backdrop_);
    backdropLayout->addWidget(scroll_);

    // The column gets stretch 1000 against 1 on each side, so it takes nearly all spare width up
    // to maximumColumnWidth, and the two side stretches share the rest equally to centre it. For
    // example, a 900-wide form loses 40 to padding, the column stops at 620, and each side gets
    // roughly 120, less layout spacing.
    auto* holder = new QWidget();
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(outerPadding, outerPadding, outerPadding, outerPadding);
    centred->addStretch(1);
    auto* columnWidget = new QWidget(holder);
    columnWidget->setMaximumWidth(maximumColumnWidth);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centred->addWidget(columnWidget, 1000);
    centred->addStretch(1);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    general_ = new GeneralSection(engine_, columnWidget);
    fanBehavior_ = new FanBehaviorSection(engine_, columnWidget);
    power_ = new PowerSection(engine_, columnWidget);
    quietHours_ = new QuietHoursSection(engine_, columnWidget);
    alerts_ = new AlertsSection(engine_, columnWidget);
    menuBar_ = new MenuBarSection(engine_, columnWidget);
    helper_ = new HelperSection(engine_, columnWidget);
    updates_ = new UpdatesSection(updater_, columnWidget);
    lastError_ = new LastErrorSection(columnWidget);
    // The button sits in its own untitled card so it lines up with the sections; restoreSection_
    // is that card, and the button is kept apart in restore_.
    auto* restoreCard = new CCModuleCard(std::nullopt, 16, std::nullopt, columnWidget);
    restore_ = new CCActionButton(Text::restoreDefaults, false, restoreCard);
    restore_->setToolTip(Text::restoreDefaultsToolTip.toHtmlEscaped());
    restoreCard->addContent(restore_);
    restoreSection_ = restoreCard;
    // The form's order comes from sections(), so reordering that list reorders the form; the
    // trailing stretch keeps the sections packed at the top of a tall form.
    for (QWidget* section : sections()) column->addWidget(section);
    column->addStretch(1);
    scroll_->setWidget(holder);
    holder->setAutoFillBackground(false);  // the backdrop shows through

    // The General section only asks; setLoginItem() calls the service and then refreshes so the
    // switch shows the system's answer.
    connect(general_, &GeneralSection::loginItemRequested, this, &SettingsView::setLoginItem);
    // At once, without asking: every assignment runs the setting's own handling.
    connect(restore_, &QAbstractButton::clicked, this, [this] { SettingsPresenter::restoreDefaults(engine_); });

    // Each field here schedules a refresh on change. A shown field left out of this list is picked
    // up only by the next refresh some other change or a show triggers.
    for (const FieldSignal* signal : {
             engine_.useFahrenheit.signal(),     engine_.preciseTemperatures.signal(),
             engine_.showDockIcon.signal(),      engine_.accentChoice.signal(),
             engine_.backdropScene.signal(),     engine_.glassFrost.signal(),
             engine_.acousticAlpha.signal(),     engine_.spoolRate.signal(),
             engine_.preSpoolEnabled.signal(),   engine_.cooldownDuration.signal(),
             engine_.presetPowerCaps.signal(),   engine_.autoSwitchOnBattery.signal(),
             engine_.quietHoursEnabled.signal(), engine_.quietHoursStart.signal(),
             engine_.quietHoursEnd.signal(),     engine_.meetingQuietEnabled.signal(),
             engine_.overheatThreshold.signal(), engine_.alertRules.signal(),
             engine_.fanHealthWarningsEnabled.signal(), engine_.menuBarReadout.signal(),
             engine_.menuBarTempSource.signal(), engine_.menuBarIconAnimated.signal(),
             engine_.helperState.signal(),       engine_.lastError.signal(),
         }) {
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    // The update model's flag is not an engine field, so it is followed separately.
    connect(&updater_, &UpdaterViewModel::automaticallyChecksForUpdatesChanged, this,
            [this] { refreshLater_.schedule(); });
    // Appearance changes can change the accent colour, which applyTint() reads on refresh.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            [this] { refreshLater_.schedule(); });
    // Fills every section before the first show, and sets refreshed_.
    refresh();
}

SettingsView::~SettingsView() = default;

// Dereferences both pointers in the environment, so they must be set.
QWidget* SettingsView::make(const SceneEnvironment& environment, QWidget* parent) {
    return new SettingsView(*environment.engine, *environment.updater, parent);
}

std::vector<QWidget*> SettingsView::sections() const {
    return {general_, fanBehavior_, power_, quietHours_, alerts_, menuBar_, helper_, updates_, lastError_,
            restoreSection_};
}

// Any exception other than PlatformError leaves this method before the refresh.
void SettingsView::setLoginItem(bool enabled) {
    try {
        if (enabled) {
            loginItem_->registerItem();
        } else {
            loginItem_->unregisterItem();
        }
        // A success clears the sentence from an earlier failure.
        loginItemError_.reset();
    } catch (const PlatformError& error) {
        loginItemError_ = ErrorMessages::loginItemFailure(error, enabled);
    }
    // The switch shows what the system reports now, whatever the call did.
    refresh();
}

void SettingsView::refreshIfShown() {
    // Hidden: nothing is drawn, so the form catches up when shown.
    if (!isVisible()) {
        // The flag makes the next showEvent() refresh.
        stale_ = true;
        return;
    }
    refresh();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The login item may have changed outside while the form was away.
    if (stale_ || refreshed_) refresh();
}

void SettingsView::applyTint() {
    const QColor accent = Theme::accent();
    // Unchanged accent: returns without setting the palette, so a refresh does not repaint the
    // whole form for nothing.
    if (palette().color(QPalette::Highlight) == accent) return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, accent);
    setPalette(tinted);
    update();
}

void SettingsView::refresh() {
    // Cleared first, so a refresh from any path counts as catching up.
    stale_ = false;
    // With no service, or any status other than enabled, the switch shows off.
    const bool loginEnabled = loginItem_ && loginItem_->status() == LoginItemStatus::enabled;
    SettingsViewState next =
        SettingsPresenter::present(SettingsPresenter::input(engine_, updater_, loginEnabled, loginItemError_));
    applyTint();
    refreshed_ = true;
    // state_ is replaced before the sections apply it, so state() matches what they show; the
    // restore card has no state to apply.
    state_ = std::move(next);
    general_->apply(state_.general);
    fanBehavior_->apply(state_.fanBehavior);
    power_->apply(state_.power);
    quietHours_->apply(state_.quietHours);
    alerts_->apply(state_.alerts);
    menuBar_->apply(state_.menuBar);
    helper_->apply(state_.helper);
    updates_->apply(state_.updates);
    lastError_->apply(state_.lastError);
}

}  // namespace brevanto
