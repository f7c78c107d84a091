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

void WrappedLabel::holdHeightOf(const QStringList& texts) {
    // Measured as the label lays each out, on a stand-in never shown, so the
    // label's own text (and what assistive technologies read) stays as it is.
    QLabel probe;
    probe.setFont(font());
    probe.setWordWrap(true);
    probe.setContentsMargins(contentsMargins());
    probe.setIndent(indent());
    probe.setMargin(margin());
    int tallest = 0;
    for (const QString& text : texts) {
        probe.setText(text);
        tallest = std::max(tallest, probe.heightForWidth(maximumWidth()));
    }
    setMinimumHeight(tallest);
}

}  // namespace brevanto
