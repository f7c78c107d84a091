#pragma once
// A borderless button that is only its text, in a font and colour of the
// theme ("New Custom Mode…", "Cancel"). The text is shown as it is.
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Modes/AccessibleButton.h"

namespace brevanto {

class PlainTextButton : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 4;

    PlainTextButton(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::AdaptiveColor color_;
};

}  // namespace brevanto
