/*
 * Paints a QPushButton itself in one of three looks: destructive before prominent before plain,
 * the same order in paintEvent() and faceFill(). The face is the widget rectangle inset by
 * ringMargin, leaving room for the focus ring, whose outline and fill come from faceRect() and
 * faceFill(). Press shrink and hover wash come from installed helpers; the wash is kept to the
 * face by matching margins. Text goes through setPlainText(), which doubles ampersands, and
 * sizeHint() undoes that doubling before measuring.
 */
#include "BrevantoApp/Views/Components/CCActionButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/ClickingButtons.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

QColor withAlpha(QColor c, double alpha) {
    // Scales the colour's existing alpha: a face alpha of 15 at the disabled 0.4 becomes 6.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// The plain face: a translucent wash of the primary colour with a hairline,
// so it reads as a control on any glass.
const Theme::AdaptiveColor& plainFace() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(0, 0, 0, 15), QColor(255, 255, 255, 31));
    return c;
}

const Theme::AdaptiveColor& plainEdge() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(0, 0, 0, 38), QColor(255, 255, 255, 38));
    return c;
}

constexpr double kDisabledOpacity = 0.4;

}  // namespace

CCActionButton::CCActionButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(parent), prominent_(prominent) {
    accessibility::clickButtonsOnAccessibleActions();
    FocusRing::install(this, [this] {
        return FocusRing::Outline{
            Theme::SurfaceShape::roundedRect(cornerRadius).insetPath(faceRect(), -ringMargin / 2.0), faceFill()};
    });
    setFont(Theme::controlLabel());
    setAttribute(Qt::WA_NoSystemBackground);
    // Routed through setPlainText() so constructor text has its ampersands doubled too.
    setPlainText(text);
    press_ = CCPressStyle::install(this);
    hover_ = CCHoverLighten::install(this, Theme::SurfaceShape::roundedRect(cornerRadius));
    // The wash covers the face only, not the ring's margin.
    hover_->setMargins(QMarginsF(ringMargin, ringMargin, ringMargin, ringMargin));
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void CCActionButton::setPlainText(const QString& text) {
    QString escaped = text;
    // "Save & Quit" becomes "Save && Quit", which Qt shows as a single literal ampersand.
    escaped.replace(u'&', QStringLiteral("&&"));
    setText(escaped);
}

const Theme::AdaptiveColor& CCActionButton::destructiveFill() {
    // The system red is too light under white text (about 3.5:1); these
    // deeper reds keep white text at 5:1 and more.
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(208, 0, 21), QColor(200, 36, 36));
    return c;
}

void CCActionButton::setDestructive(bool destructive) {
    if (destructive == destructive_) return;
    destructive_ = destructive;
    update();
}

void CCActionButton::setProminent(bool prominent) {
    if (prominent == prominent_) return;
    prominent_ = prominent;
    // Asks the layout to query the size hint again.
    updateGeometry();
    update();
}

QRectF CCActionButton::faceRect() const {
    return QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
}

QSize CCActionButton::sizeHint() const {
    QString shown = text();
    // Measures the text as shown. Example: a 40.3-wide label gives 41 + 24 = 65; a 16-high line
    // gives max(24, 24) = 24; with ring margins, 69×28.
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    const QFontMetricsF metrics(font());
    const int width = int(std::ceil(metrics.horizontalAdvance(shown))) + 2 * horizontalPadding;
    const int height = std::max(minimumHeight, int(std::ceil(metrics.height())) + 8);
    return {width + 2 * ringMargin, height + 2 * ringMargin};
}

QSize CCActionButton::minimumSizeHint() const { return sizeHint(); }

std::optional<QColor> CCActionButton::faceFill() const {
    // Beside a filled face a ring in the accent would read as part of it.
    if (destructive_) return destructiveFill().resolve(Theme::isDark(this));
    if (prominent_) return Theme::accentUnderWhiteText(Theme::accent());
    return std::nullopt;
}

void CCActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::isDark(this);
    // Disabled draws fill, edge and text all at 40 % of their alpha.
    const double opacity = isEnabled() ? 1.0 : kDisabledOpacity;
    const QRectF face = faceRect();
    const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(cornerRadius);
    QColor textColor;
    if (destructive_) {
        painter.fillPath(shape.path(face), withAlpha(destructiveFill().resolve(dark), opacity));
        textColor = withAlpha(QColor(Qt::white), opacity);
    } else if (prominent_) {
        painter.fillPath(shape.path(face), withAlpha(Theme::accentUnderWhiteText(Theme::accent()), opacity));
        textColor = withAlpha(QColor(Qt::white), opacity);
    } else {
        painter.fillPath(shape.path(face), withAlpha(plainFace().resolve(dark), opacity));
        painter.strokePath(shape.insetPath(face, 0.5), QPen(withAlpha(plainEdge().resolve(dark), opacity), 1.0));
        textColor = withAlpha(Theme::primary().resolve(dark), opacity);
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.setPen(textColor);
    painter.setFont(font());
    // TextShowMnemonic turns the doubled ampersands back into one shown ampersand.
    painter.drawText(face, Qt::AlignCenter | Qt::TextShowMnemonic, option.text);
}

}  // namespace brevanto
