#pragma once
// A label in one of the theme's adaptive colours, resolved for the label's own
// appearance each time it is drawn. Text is plain: names and error texts from
// outside are shown as the text they are, never as markup. In a font with
// monospaced digits (Theme::rowValue) a one-line text lays its digits out at
// their fixed advance, so a changing number keeps its width.
#include <QLabel>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent = nullptr);
    void setColor(Theme::AdaptiveColor color);
    // Breaks the text's lines between words, with `horizontal` and `vertical`
    // as the label's size policy, and keeps its height following the width a
    // layout gives it. (A size policy set after QLabel::setWordWrap() drops
    // that: the layout then gives the label as many lines as its size hint
    // guessed, and a one-line text stands over a blank line.)
    void wrapWords(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);
    const Theme::AdaptiveColor& color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();
    bool drawsOwnDigits() const;
    Theme::AdaptiveColor color_;
};

}  // namespace brevanto
