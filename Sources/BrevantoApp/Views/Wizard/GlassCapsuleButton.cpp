/*
 * Builds a push button that paints its own glass capsule and a centred title instead of the
 * style's look. It sizes itself from the title's font metrics plus fixed padding, and repaints
 * when the platform appearance changes. The constructor doubles each ampersand before calling
 * setText; sizeHint and paintEvent undo that doubling before measuring or drawing. As a result,
 * text() returns the doubled form while the user sees the original title.
 */
#include "BrevantoApp/Views/Wizard/GlassCapsuleButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

GlassCapsuleButton::GlassCapsuleButton(const QString& title, QWidget* parent)
    : QPushButton(parent),
      glass_(Theme::SurfaceShape::capsule(), std::nullopt, true) {
    FocusRing::install(this, [this] { return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::capsule()); });
    QString escaped = title;
    // QPushButton treats a single ampersand as marking the next character as a keyboard shortcut,
    // so "Save & Quit" is stored as "Save && Quit" to show a literal ampersand.
    escaped.replace(u'&', QStringLiteral("&&"));
    setText(escaped);
    setFont(Theme::rowLabelEmphasis());
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    CCPressStyle::install(this);
    CCHoverLighten::install(this, Theme::SurfaceShape::capsule());
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

QSize GlassCapsuleButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    QString shown = text();
    // Undo the doubling so the width matches what paintEvent draws; measuring "&&" would add a
    // second ampersand's advance.
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // Rounded up so the title is never clipped: a 50.3-point title with a 16-point line height
    // gives ceil(50.3 + 28) = 79 by ceil(16 + 14) = 30.
    return {int(std::ceil(metrics.horizontalAdvance(shown) + 2 * horizontalPadding)),
            int(std::ceil(metrics.height() + 2 * verticalPadding))};
}

void GlassCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    glass_.paint(painter, this, QRectF(rect()));
    QString shown = text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    painter.setFont(font());
    painter.setPen(SystemColor::secondary().resolve(this));
    // The opacity is set after the glass is painted, so only the title is dimmed when disabled.
    if (!isEnabled()) painter.setOpacity(0.5);
    painter.drawText(rect(), Qt::AlignCenter, shown);
}

}  // namespace brevanto
