#pragma once
// A themed paragraph that breaks its lines between words and, where a word (a
// long name, a search, a path) is longer than the line, inside that word, so
// every character of a user's text it quotes shows. A word-wrapping QLabel
// lets such a word run past both edges instead. Lines are centred unless the
// alignment says otherwise.
#include "BrevantoApp/Views/Components/ThemedLabel.h"

class QTextLayout;

namespace brevanto {

class WrappingLabel final : public ThemedLabel {
public:
    WrappingLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as its text on one line, up to its maximum width.
    QSize sizeHint() const override;
    // With a fixed width, that width; otherwise a few characters wide, as
    // every line can break anywhere.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of `width`; returns their height.
    double layOut(QTextLayout& layout, int width) const;
};

}  // namespace brevanto
