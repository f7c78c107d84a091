/*
 * Draws a row of three fan-preset tabs over a glass track, with a glass plate that slides behind
 * the active tab and fades in or out. Each PanelModeTab paints its own symbol and title and
 * reports its on/off state to assistive technologies. PanelModeTabs builds the tabs from
 * present(), stores each one at the index given by its preset's value, and sends clicks to
 * tapped(), which writes to the engine. Changes to the engine's active preset or profile reach
 * reload() through refresh_. reload() marks the tabs and retargets two springs: position_, a tab
 * index from 0 to 2, and presence_, from 0 to 1. While either spring moves, the frame ticker
 * repaints the row, and paintEvent draws the track and then the plate placed from both values.
 */
#include "BrevantoApp/Views/Panel/PanelModeTabs.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Square side for tab symbols: the emphasis font's pixel size plus 3, so a 13-pixel font gives 16.
double tabGlyphSide() { return Theme::controlDetailEmphasis().pixelSize() + 3; }

}  // namespace

// ---- one tab ---------------------------------------------------------------------------

PanelModeTab::PanelModeTab(const QString& title, std::string symbol, QWidget* parent)
    : AccessibleButton(parent), symbol_(std::move(symbol)) {
    // Uses the same corner radius as the sliding plate, so the focus ring traces the plate's
    // outline.
    setFocusRingShape(Theme::SurfaceShape::roundedRect(cornerRadius));
    setAccessibleName(title);
    // The tab starts Off here because setActive ignores calls that do not change the state.
    setAccessibleChecked(false);
    setAccessibleValue(QStringLiteral("Off"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are resolved at paint time, so an appearance change only needs a repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PanelModeTab::setActive(bool active) {
    // Skipping unchanged calls lets reload() call this on every pass without extra accessibility
    // updates or repaints.
    if (active == active_) return;
    active_ = active;
    setAccessibleChecked(active);
    setAccessibleValue(active ? QStringLiteral("On") : QStringLiteral("Off"));
    update();
}

// Width is glyph + spacing + full title + 8. For a 16 glyph, spacing 5 and a 40-wide title, that
// is 69. Height is the taller of the title line and the glyph, plus 6 above and below.
QSize PanelModeTab::sizeHint() const {
    const QFontMetricsF title(Theme::controlLabel());
    const double height = std::max(title.height(), tabGlyphSide()) + 2 * verticalPadding;
    return {int(std::ceil(tabGlyphSide() + spacing + title.horizontalAdvance(accessibleName()) + 8)),
            int(std::ceil(height))};
}

// The minimum width holds only the glyph plus 8, so the title can elide away completely while the
// symbol stays visible.
QSize PanelModeTab::minimumSizeHint() const { return {int(std::ceil(tabGlyphSide())) + 8, sizeHint().height()}; }

void PanelModeTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = (active_ ? Theme::primary() : SystemColor::secondary()).resolve(this);
    const QFontMetricsF metrics(Theme::controlLabel());
    const QString title = accessibleName();
    const double side = tabGlyphSide();
    // Symbol and title centred together; the title elides when the tab is narrow.
    const double room = std::max(0.0, width() - side - spacing - 4.0);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, room);
    const double total = side + spacing + metrics.horizontalAdvance(shown);
    // The left edge is clamped to 2 so the content never starts off-widget. This happens when room
    // is 0 and even the glyph and spacing overflow the width.
    const double left = std::max(2.0, (width() - total) / 2);
    const double middle = height() / 2.0;
    Symbols::drawSymbol(painter, symbol_, QRectF(left, middle - side / 2, side, side), ink, 0, QFont::Medium);
    painter.setFont(Theme::controlLabel());
    painter.setPen(ink);
    // The text box starts right after the glyph and runs to the right edge. Vertical centring
    // across the full height lines it up with the symbol.
    painter.drawText(QRectF(left + side + spacing, 0, width() - left - side - spacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- the row ---------------------------------------------------------------------------

std::array<PanelModeTabs::Tab, 3> PanelModeTabs::present(const std::optional<FanPreset>& activeTier) {
    // A tab is active only when activeTier holds its preset. With nullopt, all three tabs are Off.
    const auto tab = [&](FanPreset preset, const char* symbol, const char* hint) {
        const bool active = activeTier == preset;
        return Tab{preset,
                   QString::fromUtf8(preset.displayName().data(), qsizetype(preset.displayName().size())),
                   symbol,
                   QString::fromUtf8(hint),
                   active,
                   active ? QStringLiteral("On") : QStringLiteral("Off")};
    };
    // The order quiet, auto_, max must match the presets' values 0, 1 and 2. The constructor
    // stores tabs at those indices, and plateRect() treats the spring's value as the same index.
    return {tab(FanPreset::quiet, "moon.fill", "Capped"), tab(FanPreset::auto_, "wind", "Curve"),
            tab(FanPreset::max, "flame.fill", "100%")};
}

// Both springs start at 0. The ticker repaints only while a spring is moving and the row is
// visible.
PanelModeTabs::PanelModeTabs(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      position_(Theme::Animation::spring(Theme::snappy), 0.0),
      presence_(Theme::Animation::spring(Theme::snappy), 0.0),
      track_(Theme::SurfaceShape::roundedRect(trackRadius)),
      plate_(Theme::SurfaceShape::roundedRect(PanelModeTab::cornerRadius)),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this),
      refresh_(this, [this] { reload(); }) {
    // No system background is painted because paintEvent covers the whole rect with the track.
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(spacing);
    // The tabs are built with no tier just to get their titles, symbols and hints. The reload() at
    // the end sets the real active state.
    for (const Tab& t : present(std::nullopt)) {
        auto* button = new PanelModeTab(t.title, t.symbol, this);
        button->setAccessibleDescription(t.hint);
        row->addWidget(button, 1);
        // tabs_.at() throws std::out_of_range if a preset's value falls outside 0–2.
        tabs_.at(std::size_t(t.preset.value())) = button;
        connect(button, &QAbstractButton::clicked, this, [this, preset = t.preset] { tapped(preset); });
    }
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this,
            qOverload<>(&QWidget::update));
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.activePreset.onChange(this, schedule);
    engine_.activeProfile.onChange(this, schedule);
    // The first reload places the plate and its presence directly, with no animation.
    reload();
}

void PanelModeTabs::tapped(FanPreset preset) {
    // Read afresh: the engine may have moved since the tabs were drawn.
    if (MenuBarPanelLogic::activeTier(engine_.activePreset(), engine_.activeProfile()) == preset) {
        // Tapping the tab that is already active returns control to the system's automatic
        // profile. Any other tab selects its preset.
        engine_.selectProfile(FanProfile::appleAuto());
    } else {
        engine_.selectPreset(preset);
    }
}

void PanelModeTabs::reload() {
    const std::optional<FanPreset> tier = MenuBarPanelLogic::activeTier(engine_.activePreset(), engine_.activeProfile());
    // Tab states are refreshed on every pass, even when the tier has not changed.
    for (const Tab& t : present(tier)) tab(t.preset)->setActive(t.active);
    const bool first = !applied_;
    applied_ = true;
    // After the first pass, an unchanged tier returns here, so a running slide or fade is not
    // restarted.
    if (!first && tier == shown_) return;
    const Instant now = Theme::animationNow();
    const bool reduceMotion = Theme::reduceMotion();
    // With no tier, position_ is left alone, so the plate fades out where it stands.
    if (tier) {
        const double target = double(tier->value());
        // A plate that was not showing appears where it goes; one that shows slides there.
        if (first || !shown_ || presence_.value(now) <= 0.01) {
            // A new AnimatedValue at the target jumps straight there. A plate at or under 1%
            // presence therefore fades in at its new tab instead of sliding across.
            position_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
        } else {
            position_.setTarget(target, now, reduceMotion);
        }
    }
    if (first) {
        // On the first pass, presence is set directly, so the plate does not fade in when the
        // panel first appears.
        presence_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), tier ? 1.0 : 0.0);
    } else {
        presence_.setTarget(tier ? 1.0 : 0.0, now, reduceMotion);
    }
    shown_ = tier;
    update();
    // The ticker stops itself once isAnimating() is false. It is only restarted when a change has
    // set a spring moving.
    if (isAnimating()) ticker_.start();
}

bool PanelModeTabs::isAnimating() const {
    const Instant now = Theme::animationNow();
    return position_.isAnimating(now) || presence_.isAnimating(now);
}

double PanelModeTabs::platePresence() const { return std::clamp(presence_.value(Theme::animationNow()), 0.0, 1.0); }

std::optional<QRectF> PanelModeTabs::plateRect() const {
    if (platePresence() <= 0) return std::nullopt;
    // A position of 1.5 gives lower 1 and t 0.5, which is halfway between tabs 1 and 2. Capping
    // lower at 1 means a position of 2 gives lower 1 and t 1, landing exactly on tab 2, while
    // lower + 1 stays a valid index.
    const double at = std::clamp(position_.value(Theme::animationNow()), 0.0, 2.0);
    const int lower = std::min(1, int(std::floor(at)));
    const double t = at - lower;
    const QRectF a(tabs_.at(std::size_t(lower))->geometry());
    const QRectF b(tabs_.at(std::size_t(lower + 1))->geometry());
    // x and width are blended between the two tabs. y and height come from the lower tab because
    // all tabs share one row.
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y(), a.width() + (b.width() - a.width()) * t, a.height());
}

void PanelModeTabs::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    track_.paint(painter, this, QRectF(rect()));
    const std::optional<QRectF> plate = plateRect();
    // With no plate showing, only the track is drawn.
    if (!plate) return;
    // The opacity set here fades the shadow, the plate and the reduce-transparency fill together.
    painter.setOpacity(platePresence());
    // A faint shadow a point below the plate.
    const auto shape = Theme::SurfaceShape::roundedRect(PanelModeTab::cornerRadius);
    // Two faint fills shifted one point down, one of them half a point larger on every side, build
    // a soft shadow edge under the plate.
    painter.fillPath(shape.path(plate->translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5)), QColor(0, 0, 0, 10));
    painter.fillPath(shape.path(plate->translated(0, 1)), QColor(0, 0, 0, 10));
    plate_.paint(painter, this, *plate);
    // Under Reduce Transparency, a quaternary fill is laid over the glass plate so it still stands
    // out from the track.
    if (accessibility::currentAccessibilitySettings()->reduceTransparency()) {
        painter.fillPath(shape.path(*plate), SystemColor::quaternaryFill().resolve(this));
    }
}

}  // namespace brevanto
