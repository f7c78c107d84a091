#include "BrevantoApp/Views/Modes/WrappedLabel.h"

#include <algorithm>

namespace brevanto {

WrappedLabel::WrappedLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, int maximumWidth,
                           QWidget* parent)
    : ThemedLabel(text, font, std::move(color), parent) {
    setWordWrap(true);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSize WrappedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int natural = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 1;
    const int width = std::min(maximumWidth(), natural);
    return {width, heightForWidth(width)};
}

}  // namespace brevanto
