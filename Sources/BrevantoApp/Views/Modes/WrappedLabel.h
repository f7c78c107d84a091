#pragma once
// A label of plain text that wraps within its maximum width. Its preferred
// size is that width (or less, for a text that fits on one line) and the
// height the text needs there; a wrapping QLabel guesses a narrower width
// and reserves the height of lines it never shows.
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

class WrappedLabel final : public ThemedLabel {
    Q_OBJECT
public:
    WrappedLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, int maximumWidth,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

}  // namespace brevanto
