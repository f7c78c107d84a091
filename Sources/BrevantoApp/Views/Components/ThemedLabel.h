#pragma once
// A label in one of the theme's adaptive colours, resolved for the label's own
// appearance each time it is drawn. Text is plain: names and error texts from
// outside are shown as the text they are, never as markup.
#include <QLabel>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent = nullptr);
    void setColor(Theme::AdaptiveColor color);
    const Theme::AdaptiveColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();
    Theme::AdaptiveColor color_;
};

}  // namespace brevanto
