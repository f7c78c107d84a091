#include "BrevantoApp/Views/StatusItem/StatusItemController.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/StatusItem/StatusItemRenderer.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"
#include "Platform/Concurrency/ThreadContext.h"

namespace brevanto {
namespace {

using Kind = statusbar::StatusPresenter::Kind;
constexpr double kFullTurn = 2 * std::numbers::pi;
// The glyph looks the same every third of a turn.
constexpr double glyphPeriod = kFullTurn / 3;

}  // namespace

StatusItemController::StatusItemController(QObject* parent) : QObject(parent) {
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, [this] { frame(false); });
}

StatusItemController::~StatusItemController() {
    if (popover_) delete popover_.data();
}

void StatusItemController::attach(const SceneEnvironment& environment, std::function<void()> openMainWindow) {
    BREVANTO_ASSERT_MAIN_THREAD();
    if (attached_) return;
    attached_ = true;
    environment_ = environment;
    openMainWindow_ = std::move(openMainWindow);
    presenter_ = statusbar::makeStatusItem();
    BrevantoEngine* engine = environment_.engine;
    if (!presenter_ || engine == nullptr) return;

    connect(presenter_.get(), &statusbar::StatusPresenter::activated, this, &StatusItemController::togglePopover);
    connect(presenter_.get(), &statusbar::StatusPresenter::presenterChanged, this, [this] {
        if (lastState_) apply(*lastState_, true);
    });
    if (menu_) presenter_->setContextMenu(menu_);

    // Each published state, then the current one applied with force: connecting
    // alone delivers nothing now, so the current state is applied exactly once.
    connect(&engine->menuBarLabelModel(), &MenuBarLabelModel::stateChanged, this,
            [this](const MenuBarLabelState& state) { apply(state, false); });
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this, [this] {
        if (lastState_) apply(*lastState_, true);
    });
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this, [this] { frame(true); });
    apply(engine->menuBarLabelModel().state(), true);
    presenter_->show();
}

void StatusItemController::setContextMenu(QMenu* menu) {
    menu_ = menu;
    if (presenter_) presenter_->setContextMenu(menu);
}

void StatusItemController::apply(const MenuBarLabelState& state, bool force) {
    BREVANTO_ASSERT_MAIN_THREAD();
    const std::optional<MenuBarLabelState> previous = lastState_;
    lastState_ = state;

    const QString text = StatusItemRenderer::readoutText(state);
    const bool relayout = force || !previous || StatusItemRenderer::readoutText(*previous) != text;
    if (relayout) layout(text);

    const QString spoken = StatusItemRenderer::accessibilityText(state);
    if (spoken != accessibilityLabel_) {
        accessibilityLabel_ = spoken;
        presenter_->setAccessibleName(spoken);
    }
    // Sent only when it reads differently: a tray passes each one on to the panel.
    const QString toolTip = text.isEmpty() ? spoken : text;
    if (force || toolTip != toolTip_) {
        toolTip_ = toolTip;
        presenter_->setToolTip(toolTip);
        ++toolTipsSent_;
    }

    const bool reduceMotion = accessibility::currentAccessibilitySettings()->reduceMotion();
    if (state.animated && !reduceMotion) {
        applySpin(std::max(state.spinTier, 0));
        applyTint(state.spinTier);
    } else {
        applySpin(0);
        applyTint(0);
    }
    // A new text is compared with what the strip shows; a tray shows none.
    // While a tray's glyph turns, its ticker alone draws: a state between two
    // ticks would push a frame over the presenter's rate (each one travels to
    // the panel), and the next tick shows any new colour all the same.
    if (!force && presenter_->kind() == Kind::tray && ticker_.isActive()) return;
    frame(force);
}

void StatusItemController::layout(const QString& text) {
    labelText_ = text;
    itemLength_ = StatusItemRenderer::itemLength(text);
    ++layoutCount_;
}

void StatusItemController::applySpin(int tier) {
    const bool spinLost = tier > 0 && !ticker_.isActive();
    if (spinningTier_ && *spinningTier_ == tier && !spinLost) return;
    spinningTier_ = tier;
    motion_.setTier(tier, Theme::animationNow());
    updateTicker();
}

void StatusItemController::applyTint(int tier) {
    const std::optional<Theme::AdaptiveColor> color = StatusItemRenderer::tierTintColor(tier);
    if (motion_.setTint(color, Theme::animationNow())) {
        tintTier_ = color ? tier : 0;
        updateTicker();
    }
}

void StatusItemController::updateTicker() {
    if (!presenter_) return;
    const bool moving = motion_.isSpinning() || motion_.isFading(Theme::animationNow());
    if (!moving) {
        ticker_.stop();
        lastTrayFrame_.reset();
        return;
    }
    int interval = 1000 / std::max(1, presenter_->maxFramesPerSecond());
    if (presenter_->kind() == Kind::tray && !motion_.isFading(Theme::animationNow())) {
        // A turning tray glyph changes only once a step: no tick in between.
        const double stepsPerSecond =
            std::abs(motion_.angularVelocity()) * trayTurnScale / (glyphPeriod / trayFramesPerTurn);
        if (stepsPerSecond > 0) interval = std::max(interval, static_cast<int>(std::lround(1000 / stepsPerSecond)));
    }
    if (!ticker_.isActive() || ticker_.interval() != interval) ticker_.start(interval);
}

void StatusItemController::frame(bool force) {
    if (!presenter_) return;
    const Instant now = Theme::animationNow();
    const bool dark = Theme::isDark();
    const Kind kind = presenter_->kind();
    const QColor untinted =
        kind == Kind::tray ? StatusItemRenderer::trayUntintedColor() : StatusItemRenderer::templateColor(dark);
    const QColor color = motion_.color(now, dark, untinted);

    Shown next{kind, 0, color.rgba(), kind == Kind::tray ? QString() : labelText_, dark};
    double angle = 0;
    if (kind == Kind::tray) {
        // The tray's glyph turns on its own slower clock, from where it stands.
        if (lastTrayFrame_ && motion_.isSpinning()) {
            const double dt = std::clamp(seconds(now - *lastTrayFrame_), 0.0, 0.5);
            trayAngle_ = std::fmod(trayAngle_ + motion_.angularVelocity() * trayTurnScale * dt, glyphPeriod);
        }
        lastTrayFrame_ = now;
        const double step = glyphPeriod / trayFramesPerTurn;
        next.frameIndex = static_cast<int>(std::floor(trayAngle_ / step)) % trayFramesPerTurn;
        angle = next.frameIndex * step;
    } else {
        angle = motion_.angle(now);
        next.frameIndex = static_cast<int>(std::lround(std::fmod(angle, glyphPeriod) * 1000));
    }
    if (!force && shown_ && *shown_ == next) {
        updateTicker();
        return;
    }
    shown_ = next;
    if (kind == Kind::tray) {
        // Few pictures recur (a handful of steps, a few colours): each is drawn once.
        const auto key = std::make_pair(next.frameIndex, next.color);
        auto cached = trayIcons_.find(key);
        if (cached == trayIcons_.end()) {
            if (trayIcons_.size() >= maxCachedTrayIcons) trayIcons_.clear();
            cached = trayIcons_.emplace(key, StatusItemRenderer::trayIcon(angle, color)).first;
        }
        presenter_->setIcon(cached->second);
    } else {
        const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
        presenter_->setReadout(StatusItemRenderer::stripPicture(angle, color, labelText_, dark, dpr));
    }
    ++framesSent_;
    updateTicker();
}

void StatusItemController::togglePopover() {
    if (!presenter_) return;
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    const Instant now = Theme::animationNow();
    if (lastPopoverClose_ && seconds(now - *lastPopoverClose_) < reopenGuardSeconds) return;
    if (popover_) {
        popover_->deleteLater();
        popover_ = nullptr;
    }

    std::optional<MenuBarPanelBridge> bridge;
    if (environment_.engine) {
        bridge = MenuBarPanelBridge{
            openMainWindow_,
            [self = QPointer<StatusItemController>(this)] {
                if (self && self->popover_) self->popover_->close();
            },
        };
    }
    QWidget* content = environment_.engine && panelFactory_ ? panelFactory_(environment_, bridge, nullptr) : new QWidget;
    popover_ = new StatusPopover(content);
    // The keys of the item's menu (Settings…, Quit) work in the panel too.
    if (menu_) popover_->addCommands(menu_->actions());
    connect(popover_, &StatusPopover::closed, this, &StatusItemController::popoverDidClose);
    // The item was clicked (the panel's host tells no more): the panel opens without the focus ring.
    FocusRing::pointerUsedElsewhere();
    popover_->showAt(presenter_->anchor());
}

void StatusItemController::popoverDidClose() {
    lastPopoverClose_ = Theme::animationNow();
    // The close may run inside the panel's own click handler: release it later.
    if (popover_) {
        popover_->deleteLater();
        popover_ = nullptr;
    }
}

}  // namespace brevanto
