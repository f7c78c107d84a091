/*
 * Builds the menu-bar panel as one column: the hero, a padded status line, a controls block (mode
 * tabs, custom-mode rows, speed, turbo), a padded no-fans note, and the footer. Hero and footer
 * signals go to `MenuBarPanelActions`, which opens the main window at a section or quits. `reload`
 * runs through `CoalescedRefresh` when helper state, SMC availability or the fan list changes, and
 * switches between the controls and the note. Painting frosts the backdrop with the card colour,
 * or uses the plain card colour under Reduce Transparency.
 */
#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Panel/PanelCaption.h"
#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"
#include "BrevantoApp/Views/Panel/PanelFooter.h"
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"
#include "BrevantoApp/Views/Panel/PanelModeTabs.h"
#include "BrevantoApp/Views/Panel/PanelSpeedSection.h"
#include "BrevantoApp/Views/Panel/PanelTurboSection.h"
#include "Platform/AccessibilitySettings.h"

namespace brevanto {

namespace {

// A label that wraps onto as many lines as its text needs, in a box of its
// own that pads it and is shown and hidden with it. The padding belongs to the
// box, not to the label: a label's frame sets its own contents margins again
// when it is first polished.
ThemedLabel* paddedWrappingLabel(const QString& text, const QFont& font, QWidget* parent, QMargins padding) {
    auto* box = new QWidget(parent);
    // The box draws no background, so the backdrop shows through its padding.
    box->setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding);
    auto* label = new ThemedLabel(text, font, panelSecondary(), box);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(label);
    // The label is returned, not its box; callers reach the box through `parentWidget()` to add it
    // to the column and to hide it.
    return label;
}

// Shows or hides a padded label together with its box.
void setPaddedVisible(ThemedLabel* label, bool visible) {
    label->setVisible(visible);
    // Hiding only the label would leave the box's padding as an empty gap in the column.
    label->parentWidget()->setVisible(visible);
}

}  // namespace

BrevantoMenuBarView::BrevantoMenuBarView(SceneEnvironment environment, std::optional<MenuBarPanelBridge> bridge,
                                         QWidget* parent)
    : AmbientBackdrop(std::nullopt, textureScale, parent),
      environment_(std::move(environment)),
      engine_(*environment_.engine),
      actions_(environment_, std::move(bridge),
               [this] {
                   // Without the status item's bridge the panel is in a window of its own: it closes.
                   if (QWidget* shown = window()) shown->close();
               }),
      refresh_(this, [this] { reload(); }) {
    setObjectName(QStringLiteral("BrevantoMenuBarView"));
    setFixedWidth(panelWidth);
    followEngineEnvironment(this, engine_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    hero_ = new PanelHeroSection(engine_, this);
    column->addWidget(hero_);
    // The status line starts empty; `reload` below sets its text and visibility.
    statusLine_ = paddedWrappingLabel(QString(), Theme::captionSmall(), this, QMargins(padding, 0, padding, 10));
    column->addWidget(statusLine_->parentWidget());
    column->addWidget(Theme::insetDivider(this));

    controls_ = new QWidget(this);
    controls_->setAttribute(Qt::WA_NoSystemBackground);
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(padding, padding, padding, padding);
    controls->setSpacing(controlSpacing);
    // The caption and tabs sit in a sub-layout with spacing 8, which keeps them tighter than the
    // 18 between the control sections.
    auto* mode = new QVBoxLayout;
    mode->setContentsMargins(0, 0, 0, 0);
    mode->setSpacing(8);
    mode->addWidget(makePanelCaption(QStringLiteral("Mode"), controls_));
    modeTabs_ = new PanelModeTabs(engine_, controls_);
    mode->addWidget(modeTabs_);
    controls->addLayout(mode);
    customModes_ = new PanelCustomModeRows(engine_, controls_);
    controls->addWidget(customModes_);
    speed_ = new PanelSpeedSection(engine_, controls_);
    controls->addWidget(speed_);
    turbo_ = new PanelTurboSection(engine_, controls_);
    controls->addWidget(turbo_);
    column->addWidget(controls_);
    // `reload` replaces this text with the SMC wording while the SMC is unavailable.
    noFans_ = paddedWrappingLabel(QStringLiteral("This Mac has no controllable fans."), Theme::rowLabel(), this,
                                  QMargins(padding, padding, padding, padding));
    column->addWidget(noFans_->parentWidget());

    column->addWidget(Theme::insetDivider(this));
    footer_ = new PanelFooter(this);
    column->addWidget(footer_);

    connect(hero_, &PanelHeroSection::openSensorsRequested, this,
            [this] { actions_.openMainWindow(MainViewSection::sensors); });
    connect(hero_, &PanelHeroSection::openDashboardRequested, this,
            [this] { actions_.openMainWindow(MainViewSection::dashboard); });
    // No section means the main window opens without choosing a page.
    connect(footer_, &PanelFooter::openRequested, this, [this] { actions_.openMainWindow(std::nullopt); });
    connect(footer_, &PanelFooter::settingsRequested, this,
            [this] { actions_.openMainWindow(MainViewSection::settings); });
    connect(footer_, &PanelFooter::quitRequested, this, [this] { actions_.quit(); });

    // A change in accessibility settings repaints, so switching Reduce Transparency takes effect
    // at once.
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this,
            qOverload<>(&QWidget::update));
    // All three observers share one scheduled refresh, so several changes in a row cause a single
    // `reload`.
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.helperState.onChange(this, schedule);
    engine_.smcAvailable.onChange(this, schedule);
    engine_.fans.onChange(this, schedule);
    // One immediate `reload` makes the first show correct without waiting for a change.
    reload();
}

void BrevantoMenuBarView::reload() {
    const std::optional<QString> line = helperStatusWording(engine_.helperState(), engine_.smcAvailable()).statusLine;
    // The text is set only when it differs, which avoids a needless relayout on every refresh.
    if (statusLine_->text() != line.value_or(QString())) statusLine_->setText(line.value_or(QString()));
    setPaddedVisible(statusLine_, line.has_value());
    const bool hasFans = !engine_.fans().empty();
    // The controls and the note are always shown exclusively: exactly one of them is visible.
    controls_->setVisible(hasFans);
    setPaddedVisible(noFans_, !hasFans);
    // Without the SMC no fan can be read: that is not a Mac without fans.
    const QString note = engine_.smcAvailable() ? QStringLiteral("This Mac has no controllable fans.")
                                                : QStringLiteral("Fans cannot be read while the SMC is unavailable.");
    if (noFans_->text() != note) noFans_->setText(note);
}

void BrevantoMenuBarView::refreshAll() {
    // Any pending reload runs now, then each section reads the engine itself.
    refresh_.run();
    hero_->refresh();
    modeTabs_->refresh();
    customModes_->refresh();
    speed_->refresh();
    turbo_->refresh();
}

QSize BrevantoMenuBarView::sizeHint() const {
    // When the layout can give a height for a width, it is asked at the panel's own width, so
    // wrapped text counts the lines it really takes.
    const int height = hasHeightForWidth() ? heightForWidth(panelWidth) : AmbientBackdrop::sizeHint().height();
    return {panelWidth, height};
}

void BrevantoMenuBarView::paintEvent(QPaintEvent* event) {
    // Under Reduce Transparency the backdrop is skipped entirely and an opaque card colour fills
    // the panel.
    if (accessibility::currentAccessibilitySettings()->reduceTransparency()) {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::cardBackground().resolve(this));
        return;
    }
    AmbientBackdrop::paintEvent(event);
    // The card's alpha is glass frost × 0.85, so full frost gives 0.85; zero or negative frost
    // leaves the bare backdrop, and results above 1 are clamped.
    const double frost = Theme::EnvironmentValues::glassFrost(this) * frostOpacity;
    if (frost <= 0) return;
    QPainter painter(this);
    QColor card = Theme::cardBackground().resolve(this);
    card.setAlphaF(float(std::clamp(frost, 0.0, 1.0)));
    painter.fillRect(rect(), card);
}

QWidget* makeMenuBarPanel(const SceneEnvironment& environment, std::optional<MenuBarPanelBridge> bridge,
                          QWidget* parent) {
    // Without an engine, a blank widget of the panel's width stands in, so hosts still size the
    // same and the view's constructor is never reached.
    if (!environment.engine) {
        auto* empty = new QWidget(parent);
        empty->setFixedWidth(BrevantoMenuBarView::panelWidth);
        return empty;
    }
    return new BrevantoMenuBarView(environment, std::move(bridge), parent);
}

}  // namespace brevanto
