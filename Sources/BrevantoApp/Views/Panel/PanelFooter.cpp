/*
 * Builds the panel's footer row: one text button at the leading edge, a stretch, then a gear
 * button and a second text button at the trailing edge. All three use the same rounded shape for
 * their focus ring and hover wash. Each click is re-emitted unchanged as one of the footer's three
 * request signals, so the footer itself acts on nothing.
 */
#include "BrevantoApp/Views/Panel/PanelFooter.h"

#include <QHBoxLayout>
#include <QPainter>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Panel/PanelCaption.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// One rounded rectangle at PanelFooter::cornerRadius, shared by every footer button, so that each
// button's focus ring and hover wash trace the same outline.
const auto kWash = Theme::SurfaceShape::roundedRect(PanelFooter::cornerRadius);

// A text button padded 8 points left and right and 6 above and below.
class FooterTextButton final : public PlainTextButton {
public:
    FooterTextButton(const QString& text, Theme::AdaptiveColor color, QWidget* parent)
        : PlainTextButton(text, Theme::rowLabel(), std::move(color), parent) {
        setFocusRingShape(kWash);  // the ring runs along the wash's edge
        setDecorativeChildren(true);
        CCHoverLighten::installBehind(this, kWash);
    }
    QSize sizeHint() const override {
        // The base hint already includes the base class's own padding, so only the difference to 8
        // and 6 is added, once for each side; a base horizontal padding of 4 would widen the hint
        // by 2 * (8 - 4) = 8.
        return PlainTextButton::sizeHint() + QSize(2 * (8 - horizontalPadding), 2 * (6 - verticalPadding));
    }
};

// The gear: a symbol in a 26-point square, in the primary colour.
class FooterGearButton final : public AccessibleButton {
public:
    static constexpr int side = 26;

    explicit FooterGearButton(QWidget* parent) : AccessibleButton(parent) {
        setFocusRingShape(kWash);
        setDecorativeChildren(true);
        setAccessibleName(QStringLiteral("Settings"));
        setToolTip(QStringLiteral("Settings"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(side, side);
        CCHoverLighten::installBehind(this, kWash);
        // The symbol's colour is resolved at paint time, so a change of appearance must trigger a
        // repaint to pick up the new colour.
        connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The glyph box is 4 pixels larger than the control label's pixel size and is centred in
        // the square; a 13-pixel label gives a 17-pixel box starting at 13 - 8.5 = 4.5.
        const double glyph = Theme::controlLabel().pixelSize() + 4;
        const QRectF box(width() / 2.0 - glyph / 2, height() / 2.0 - glyph / 2, glyph, glyph);
        Symbols::drawSymbol(painter, "gearshape", box, Theme::primary().resolve(this), 0, QFont::Medium);
    }
};

}  // namespace

PanelFooter::PanelFooter(QWidget* parent) : QWidget(parent) {
    // The footer paints no background of its own, so whatever lies behind the panel shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(spacing);
    open_ = new FooterTextButton(QStringLiteral("Open Brevanto"), Theme::primary(), this);
    settings_ = new FooterGearButton(this);
    quit_ = new FooterTextButton(QStringLiteral("Quit"), panelSecondary(), this);
    row->addWidget(open_, 0, Qt::AlignVCenter);
    // The stretch takes all spare width, which pushes the gear and the second text button to the
    // trailing edge.
    row->addStretch(1);
    row->addWidget(settings_, 0, Qt::AlignVCenter);
    row->addWidget(quit_, 0, Qt::AlignVCenter);
    // Signal-to-signal connections: a click reaches whoever listens to the footer, with no slot in
    // between.
    connect(open_, &QAbstractButton::clicked, this, &PanelFooter::openRequested);
    connect(settings_, &QAbstractButton::clicked, this, &PanelFooter::settingsRequested);
    connect(quit_, &QAbstractButton::clicked, this, &PanelFooter::quitRequested);
}

}  // namespace brevanto
