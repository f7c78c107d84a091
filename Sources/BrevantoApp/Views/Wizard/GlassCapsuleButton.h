#pragma once
// The wizard's secondary buttons ("Back", "Skip Setup"): the title in the
// body face, medium weight, in the secondary colour, padded 14 × 7 points on
// a glass capsule that lightens under the pointer and shrinks a little while
// pressed. Never the dialog's default button: Return goes to the primary one.
#include <QPushButton>

#include "BrevantoApp/Theme/Glass.h"

namespace brevanto {

class GlassCapsuleButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 7;

    explicit GlassCapsuleButton(const QString& title, QWidget* parent = nullptr);


    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::GlassBackground glass_;
};

}  // namespace brevanto
