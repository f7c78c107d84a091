#include "BrevantoApp/Views/Components/ThemedLabel.h"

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

void ThemedLabel::paintEvent(QPaintEvent* event) {
    // The appearance may be forced on an ancestor after the label was made.
    applyColor();
    QLabel::paintEvent(event);
}

}  // namespace brevanto
