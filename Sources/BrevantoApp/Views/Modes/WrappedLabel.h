#pragma once
// A label of plain text that wraps within its maximum width. Its preferred
// size is that width (or less, for a text that fits on one line) and the
// height the text needs there; a wrapping QLabel guesses a narrower width
// and reserves the height of lines it never shows.
#include <QStringList>

#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

class WrappedLabel final : public ThemedLabel {
    Q_OBJECT
public:
    WrappedLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, int maximumWidth,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Keeps at least the height the tallest of `texts` needs at the label's
    // maximum width, so showing one of them in place of another moves
    // nothing below the label.
    void holdHeightOf(const QStringList& texts);
};

}  // namespace brevanto
