/*
 * Builds the panel's Turbo row: a wide Turbo button that engages or disengages turbo on the
 * engine, and a square Cooldown button that starts or cancels a timed cooldown. reload() gathers
 * the engine's state into an Input. The pure present() turns that Input into a Presentation, which
 * is compared with the last one so unchanged passes do no work; otherwise it is pushed onto both
 * buttons. Engine signals schedule reload(), and a single-shot precise timer reruns it each time
 * the countdown's shown second changes, but only while the section is visible. The Turbo button
 * fades its engaged fill with a bouncy spring.
 */
#include "BrevantoApp/Views/Panel/PanelTurboSection.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"
#include "BrevantoApp/Views/Panel/PanelCaption.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// One rounded shape serves as the glass, the focus ring and the fill outline of both buttons.
const auto kPlate = Theme::SurfaceShape::roundedRect(PanelTurboButton::cornerRadius);

// Child labels and the glyph ignore the mouse, so a click anywhere on the face reaches the button.
void drawnOnly(QWidget* widget) { widget->setAttribute(Qt::WA_TransparentForMouseEvents); }

}  // namespace

// ---- the Turbo button --------------------------------------------------------------------

PanelTurboButton::PanelTurboButton(QWidget* parent)
    : AccessibleButton(parent),
      engaged_(Theme::Animation::spring(Theme::bouncy), 0.0),
      glass_(kPlate),
      ticker_(
          framesPerSecond, [this] { return engaged_.isAnimating(Theme::animationNow()) && isVisible(); },
          [this] { update(); }, this) {
    setFocusRingShape(kPlate);
    setDecorativeChildren(true);
    setAccessibleName(QStringLiteral("Turbo"));
    setAccessibleChecked(false);
    setAccessibleValue(QStringLiteral("Off"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The minimum height matches the Cooldown button's side, so both buttons in the row are the
    // same height.
    setMinimumHeight(PanelCooldownButton::side);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(6);
    // The spinning fan starts hidden and still. reload() shows it and gives it a speed only while
    // turbo is engaged.
    glyph_ = new CCSpinningSymbol(std::string(Symbols::kFan), 0, Theme::controlDetailStrong(), Theme::primary(), this);
    glyph_->hide();
    drawnOnly(glyph_);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    auto* title = new ThemedLabel(QStringLiteral("Turbo"), Theme::controlLabel(), Theme::primary(), this);
    drawnOnly(title);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    // This text is the same idle text present() returns, so the button reads correctly before the
    // first reload.
    trailing_ = new ShrinkingLabel(QStringLiteral("Max cooling"), Theme::controlDetail(), SystemColor::secondary(), 0.55,
                                   Qt::AlignRight | Qt::AlignVCenter, this);
    drawnOnly(trailing_);
    row->addWidget(trailing_, 1, Qt::AlignVCenter);
    CCPressStyle::install(this);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PanelTurboButton::setEngaged(bool engaged) {
    const double target = engaged ? 1.0 : 0.0;
    // The first call jumps to the target, so a panel opened with turbo already on shows the fill
    // without animating.
    if (!applied_) {
        engaged_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::bouncy), target);
    } else if (target != engaged_.target()) {
        engaged_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    }
    applied_ = true;
    setAccessibleChecked(engaged);
    setAccessibleValue(engaged ? QStringLiteral("On") : QStringLiteral("Off"));
    update();
}

double PanelTurboButton::engagedProgress() const {
    return std::clamp(engaged_.value(Theme::animationNow()), 0.0, 1.0);
}

void PanelTurboButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(rect());
    glass_.paint(painter, this, face);
    // The fill's own alpha is scaled by progress. At progress 0.5, an alpha of 0.2 becomes 0.1.
    if (const double p = engagedProgress(); p > 0) {
        QColor fill = SystemColor::quaternaryFill().resolve(this);
        fill.setAlphaF(float(fill.alphaF() * p));
        painter.fillPath(kPlate.path(face), fill);
    }
}

// ---- the Cooldown button -----------------------------------------------------------------

PanelCooldownButton::PanelCooldownButton(QWidget* parent) : AccessibleButton(parent), glass_(kPlate) {
    // While cooling, the focus ring takes the same accent colour as the filled face. Otherwise
    // nullopt leaves the ring at its default.
    setFocusRingShape(kPlate, [this] {
        return coolingDown_ ? std::optional(Theme::accentUnderWhiteText(Theme::accent())) : std::nullopt;
    });
    setAccessibleName(QStringLiteral("Cooldown"));
    setAccessibleChecked(false);
    setAccessibleValue(QStringLiteral("Off"));
    setToolTip(QStringLiteral("Start a timed cooldown"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
    CCPressStyle::install(this);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

// Keeps the checked state, the "On"/"Off" value and the tooltip in step with the face that
// paintEvent draws.
void PanelCooldownButton::setCoolingDown(bool coolingDown) {
    if (coolingDown == coolingDown_ && accessibleChecked()) return;
    coolingDown_ = coolingDown;
    setAccessibleChecked(coolingDown);
    setAccessibleValue(coolingDown ? QStringLiteral("On") : QStringLiteral("Off"));
    setToolTip(coolingDown ? QStringLiteral("Cancel cooldown") : QStringLiteral("Start a timed cooldown"));
    update();
}

void PanelCooldownButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(rect());
    QColor ink = Theme::primary().resolve(this);
    // While cooling, the face is a solid accent fill with a white timer. Otherwise it is glass
    // with primary ink.
    if (coolingDown_) {
        painter.fillPath(kPlate.path(face), Theme::accentUnderWhiteText(Theme::accent()));
        ink = Qt::white;
    } else {
        glass_.paint(painter, this, face);
    }
    // The timer glyph is the label's pixel size plus 4 and is centred in the square.
    const double glyph = Theme::controlLabel().pixelSize() + 4;
    const QRectF box(face.center().x() - glyph / 2, face.center().y() - glyph / 2, glyph, glyph);
    Symbols::drawSymbol(painter, "timer", box, ink, 0, QFont::Medium);
}

// ---- the section ---------------------------------------------------------------------------

QString PanelTurboSection::countdownText(Duration remaining) {
    // Remaining time is rounded up to whole seconds, and zero or negative time counts as 0. So
    // 61.2 s shows as "1:02" and 3725 s as "1:02:05".
    const long long total =
        remaining <= Duration::zero() ? 0 : std::chrono::ceil<std::chrono::seconds>(remaining).count();
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long secs = total % 60;
    // Pads values under 10 with a leading zero. Minutes are not padded when there are no hours.
    const auto two = [](long long n) {
        return QString::fromStdString((n < 10 ? "0" : "") + Format::integer(n));
    };
    if (hours > 0) return QString::fromStdString(Format::integer(hours)) + u':' + two(minutes) + u':' + two(secs);
    return QString::fromStdString(Format::integer(minutes)) + u':' + two(secs);
}

PanelTurboSection::Presentation PanelTurboSection::present(const Input& input) {
    Presentation p;
    p.turboEngaged = input.turboEngaged;
    p.coolingDown = input.cooldownEnd.has_value();
    p.showsGlyph = input.turboEngaged;
    // A non-finite fraction counts as 0, and others are clamped to 0–1. The spin speed then never
    // falls below minimumSpin.
    const double fraction = std::isfinite(input.fanFraction) ? std::clamp(input.fanFraction, 0.0, 1.0) : 0.0;
    p.glyphVelocity = std::max(minimumSpin, fullSpin * fraction);
    if (p.coolingDown) {
        // Taking the later of end and now keeps the remaining time from going negative once the
        // end has passed.
        const Duration left = std::chrono::duration_cast<Duration>(std::max(*input.cooldownEnd, input.now) - input.now);
        p.trailingText = QStringLiteral("Cooling \u00B7 ") + countdownText(left);
    } else if (input.turboEngaged) {
        p.trailingText = MenuBarPanelLogic::wholeSpeedText(input.fastestRPM) + QStringLiteral(" RPM");
    } else {
        p.trailingText = QStringLiteral("Max cooling");
    }
    p.trailingPrimary = input.turboEngaged;
    p.turboValue = input.turboEngaged ? QStringLiteral("On") : QStringLiteral("Off");
    p.cooldownValue = p.coolingDown ? QStringLiteral("On") : QStringLiteral("Off");
    p.cooldownToolTip = p.coolingDown ? QStringLiteral("Cancel cooldown") : QStringLiteral("Start a timed cooldown");
    return p;
}

PanelTurboSection::PanelTurboSection(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), refresh_(this, [this] { reload(); }) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(makePanelCaption(QStringLiteral("Turbo"), this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    turbo_ = new PanelTurboButton(this);
    cooldown_ = new PanelCooldownButton(this);
    row->addWidget(turbo_, 1, Qt::AlignVCenter);
    row->addWidget(cooldown_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // Both click handlers read the engine's state at click time rather than the last presentation.
    connect(turbo_, &QAbstractButton::clicked, this, [this] {
        if (engine_.isTurboEngaged()) {
            engine_.disengageTurbo();
        } else {
            engine_.engageTurbo();
        }
    });
    connect(cooldown_, &QAbstractButton::clicked, this, [this] {
        if (engine_.isCoolingDown()) {
            engine_.cancelCooldown();
        } else {
            engine_.startCooldown();
        }
    });

    countdown_.setSingleShot(true);
    countdown_.setTimerType(Qt::PreciseTimer);
    // The timer runs reload() at once rather than scheduling it, so the figure changes right at
    // the second boundary.
    connect(&countdown_, &QTimer::timeout, this, [this] { refresh_.run(); });
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.isTurboEngaged.onChange(this, schedule);
    engine_.cooldownEndDate.onChange(this, schedule);
    engine_.fans.onChange(this, schedule);
    // The first reload applies the presentation unconditionally because applied_ is still false.
    reload();
}

void PanelTurboSection::reload() {
    const std::vector<FanStatus> fans = MenuBarPanelLogic::sortedFans(engine_.fans());
    Input input;
    input.turboEngaged = engine_.isTurboEngaged();
    input.cooldownEnd = engine_.cooldownEndDate();
    input.now = engine_.wallClock().now();
    input.fastestRPM = MenuBarPanelLogic::fastestSpeed(fans);
    input.fanFraction = engine_.menuBarFanFraction();
    // The countdown is rearmed before the equality check, so a pass whose presentation has not
    // changed still keeps the timer going.
    scheduleCountdown();
    Presentation next = present(input);
    if (applied_ && next == presentation_) return;
    applied_ = true;
    presentation_ = std::move(next);
    const Presentation& p = presentation_;
    turbo_->setEngaged(p.turboEngaged);
    turbo_->glyph()->setVisible(p.showsGlyph);
    // A hidden glyph gets zero speed so it does not keep turning out of sight.
    turbo_->glyph()->setAngularVelocity(p.showsGlyph ? p.glyphVelocity : 0.0);
    turbo_->trailing()->setText(p.trailingText);
    turbo_->trailing()->setColor(p.trailingPrimary ? Theme::primary() : SystemColor::secondary());
    cooldown_->setCoolingDown(p.coolingDown);
}

// The next redraw of the countdown: when its figure next changes, while a
// cooldown runs and the section is shown.
void PanelTurboSection::scheduleCountdown() {
    const std::optional<WallTime> end = engine_.cooldownEndDate();
    if (!end || !isVisible()) {
        countdown_.stop();
        return;
    }
    const WallTime now = engine_.wallClock().now();
    const Duration left = std::chrono::duration_cast<Duration>(*end - now);
    // Once the end has passed, no further tick is armed. The next engine change or show reruns
    // reload().
    if (left <= Duration::zero()) {
        countdown_.stop();
        return;
    }
    const Duration second = std::chrono::seconds(1);
    // With 4.3 s left, the remainder is 0.3 s, after which the rounded-up figure drops from 5 to
    // 4. An exact whole second waits a full second instead of 0.
    Duration untilChange = left % second;
    if (untilChange == Duration::zero()) untilChange = second;
    // The extra millisecond makes the timer fire just after the boundary, where rounding up
    // already gives the new figure.
    countdown_.start(int(std::chrono::ceil<std::chrono::milliseconds>(untilChange).count()) + 1);
}

void PanelTurboSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing refreshes at once. scheduleCountdown() only arms the timer while the section is
    // visible, so this restarts a running countdown.
    refresh_.run();
}

void PanelTurboSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // While hidden, nothing is redrawn, so the countdown timer is stopped until the next show.
    countdown_.stop();
}

}  // namespace brevanto
