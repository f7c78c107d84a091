#include "BrevantoApp/Views/Components/ThemedLabel.h"

#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "Platform/Appearance.h"

namespace brevanto {

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent)
    : QLabel(parent), color_(std::move(color)) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyColor();
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ThemedLabel::setColor(Theme::AdaptiveColor color) {
    if (color == color_) return;
    color_ = std::move(color);
    update();
}

void ThemedLabel::wrapWords(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setWordWrap(true);
}

void ThemedLabel::applyColor() {
    const QColor resolved = color_.resolve(this);
    const QPalette& current = palette();
    if (current.color(QPalette::WindowText) == resolved && current.color(QPalette::ButtonText) == resolved) return;
    // Every role a label may draw its text in: inside a button its foreground
    // role is the button text, not the window text.
    QPalette p = current;
    p.setColor(QPalette::WindowText, resolved);
    p.setColor(QPalette::Text, resolved);
    p.setColor(QPalette::ButtonText, resolved);
    setPalette(p);
}

bool ThemedLabel::drawsOwnDigits() const {
    return Theme::hasMonospacedDigits(font()) && !wordWrap() && !text().contains(u'\n');
}

QSize ThemedLabel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    if (drawsOwnDigits()) {
        // As wide as the fixed-advance digits need, measured whole: a text
        // with as many digits is exactly as wide, never a pixel off by the
        // rounding of the face's own advances.
        const QMargins margins = contentsMargins();
        const bool indented = indent() > 0 && (alignment() & (Qt::AlignLeft | Qt::AlignRight));
        size.setWidth(margins.left() + margins.right() + 2 * margin() + (indented ? indent() : 0) +
                      int(std::ceil(Theme::textAdvance(text(), font()))));
    }
    return size;
}

QSize ThemedLabel::minimumSizeHint() const {
    return drawsOwnDigits() ? sizeHint() : QLabel::minimumSizeHint();
}

void ThemedLabel::paintEvent(QPaintEvent* event) {
    // The appearance may be forced on an ancestor after the label was made.
    applyColor();
    if (!drawsOwnDigits()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const int m = margin();
    Theme::drawText(painter, QRectF(contentsRect().adjusted(m, m, -m, -m)), alignment(), text(), font());
}

}  // namespace brevanto
