/*
 * The banner's constructor builds a row of a flame, a wrapping message and a dismiss button inside
 * the tinted card that the reveal box holds, and connects the dismiss click to the alerts manager.
 * Each change of the manager's alert schedules a reload through refresh_, which calls
 * reload(true). reload() reads the alert through present(), puts the text in the label only while
 * there is one, then reveals or hides the box. The first reload, at construction, is not animated.
 */
#include "BrevantoApp/Views/Dashboard/OverheatAlertBanner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The plain dismiss button: the circled cross in the secondary colour.
class DismissButton final : public QPushButton {
public:
    // The focus ring is an ellipse inset one point on each side: on the 22-point button it is a
    // 20-point circle around the round glyph.
    explicit DismissButton(QWidget* parent) : QPushButton(parent) {
        FocusRing::install(this, [this] {
            QPainterPath ring;
            ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            return FocusRing::Outline{ring};
        });
        setAccessibleName(QStringLiteral("Dismiss overheat alert"));
        // Tab reaches the button, but a click on it does not take the focus.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // 16 + 6 = 22 points square, leaving a 3-point margin around the glyph.
        setFixedSize(OverheatAlertBanner::dismissGlyph + 6, OverheatAlertBanner::dismissGlyph + 6);
        // The ink is resolved on every paint, so an appearance change only needs a repaint.
        connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = SystemColor::secondary().resolve(this);
        // While pressed, the ink's alpha is scaled by 0.6, so fully opaque ink draws at 0.6.
        if (isDown()) ink.setAlphaF(ink.alphaF() * 0.6f);
        const double side = OverheatAlertBanner::dismissGlyph;
        // Centres the glyph: on a 22-wide button, x = 11 - 8 = 3.
        const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        Symbols::drawSymbol(painter, "xmark.circle.fill", box, ink);
    }
};

}  // namespace

QColor OverheatAlertBanner::tintColor() { return Theme::thermalColor(85); }

// Shown exactly when an alert is present, even an empty string. The text is read as UTF-8.
OverheatAlertBanner::Presentation OverheatAlertBanner::present(const std::optional<std::string>& inAppAlert) {
    Presentation p;
    p.shown = inAppAlert.has_value();
    if (inAppAlert) p.message = QString::fromStdString(*inAppAlert);
    return p;
}

// The card is built before the base class, which holds it as its content. card_ is the same card,
// read back through content().
OverheatAlertBanner::OverheatAlertBanner(AlertsManager& alerts, QWidget* parent)
    : RevealBox(new CCModuleCard(std::nullopt, padding, tintColor()), Theme::bouncy, true, parent),
      alerts_(alerts),
      card_(static_cast<CCModuleCard*>(content())),
      refresh_(this, [this] { reload(true); }) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    const QColor tint = tintColor();
    flame_ = new CCSpinningSymbol("flame.fill", 0, Theme::bannerGlyph(), Theme::adaptive(tint, tint), card_);
    row->addWidget(flame_, 0, Qt::AlignVCenter);
    message_ = new CrossFadeLabel(QString(), Theme::stateSubtitle(), Theme::primary(), Theme::bouncy, card_);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    message_->setWordWrap(true);
    // Only the message stretches (factor 1), so it takes the width the flame and the button leave
    // and wraps within it.
    row->addWidget(message_, 1, Qt::AlignVCenter);
    dismiss_ = new DismissButton(card_);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    card_->addContent(row);

    // Dismissing clears the message in the manager, and nothing else.
    connect(dismiss_, &QPushButton::clicked, this, [this] { alerts_.dismissInAppAlert(); });
    // Schedules a reload instead of reloading here; the scheduled reload is animated.
    connect(&alerts_, &AlertsManager::inAppAlertChanged, this, [this] { refresh_.schedule(); });
    reload(false);
}

// Runs through the same refresh_ that the manager's changes schedule.
void OverheatAlertBanner::refresh() { refresh_.run(); }

void OverheatAlertBanner::reload(bool animated) {
    presentation_ = present(alerts_.inAppAlert());
    // A leaving message stays in the card while it fades out; a new one in a
    // card on screen cross-fades with the one shown, an arriving card brings
    // its message with it.
    if (presentation_.shown) message_->setText(presentation_.message, animated && isVisible());
    // Follows the presentation's shown flag; animated is passed through unchanged, even for a
    // banner that is not visible.
    setRevealed(presentation_.shown, animated);
}

}  // namespace brevanto
