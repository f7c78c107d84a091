#pragma once
// The check box of every view, drawn in the theme's look rather than the
// desktop style's: a small rounded box, filled with the accent colour and a
// white check mark while on, a hairline box while off, then its text in the
// theme's font (the row label's by default) and primary colour, wrapped
// within the wrap width when one is set. The box and the text both take the
// click; Space toggles it when focused; an accent focus ring shows around
// the box for focus from the keyboard. Assistive technologies see a check
// box, checked while on, whose Toggle action clicks it (ClickingButtons).
#include <QCheckBox>

namespace brevanto {

class ThemedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int boxSide = 16;
    static constexpr double boxRadius = 4.5;
    static constexpr int spacing = 8;

    // In the row-label font.
    explicit ThemedCheckBox(const QString& text, QWidget* parent = nullptr);
    ThemedCheckBox(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Wraps the text to lines within `width` (box included); 0, the default,
    // keeps it on one line.
    void setWrapWidth(int width);
    int wrapWidth() const { return wrapWidth_; }
    // The box, in widget coordinates.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF textRect(int width) const;

    int wrapWidth_ = 0;
};

}  // namespace brevanto
