#include "BrevantoApp/Views/Components/CCActionButton.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Shadows.h"

namespace brevanto {

CCActionButton::CCActionButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(parent), prominent_(prominent) {
    setPlainText(text);
}

void CCActionButton::setPlainText(const QString& text) {
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    setText(escaped);
}

void CCActionButton::setProminent(bool prominent) {
    if (prominent == prominent_) return;
    prominent_ = prominent;
    updateGeometry();
    update();
}

QSize CCActionButton::sizeHint() const {
    if (!prominent_) return QPushButton::sizeHint();
    const QFontMetrics metrics(font());
    QString shown = text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return {metrics.horizontalAdvance(shown) + 2 * horizontalPadding,
            std::max(minimumHeight, metrics.height() + 8)};
}

void CCActionButton::paintEvent(QPaintEvent* event) {
    if (!prominent_) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::accent();
    if (isDown()) fill = fill.darker(115);
    if (!isEnabled()) fill.setAlphaF(0.4f);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Theme::SurfaceShape::roundedRect(cornerRadius).path(face), fill);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        painter.drawPath(Theme::SurfaceShape::roundedRect(cornerRadius - 1.5).path(face.adjusted(2, 2, -2, -2)));
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.setPen(QColor(255, 255, 255, isEnabled() ? 255 : 170));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, option.text);
}

}  // namespace brevanto
