#pragma once
// The time field of every view: the text field's face and text
// (ThemedField), the time centred, with no step arrows. The time is typed,
// or stepped with the arrow keys (and the wheel once focused, when the
// caller guards it with WheelGuard); everything else is QTimeEdit's own.
#include <QTimeEdit>

namespace brevanto {

class ThemedTimeField : public QTimeEdit {
    Q_OBJECT
public:
    // In the row-label font.
    explicit ThemedTimeField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brevanto
