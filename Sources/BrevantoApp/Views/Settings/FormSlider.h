#pragma once
// The Settings form's slider: a thin track over a range of numbers, filled
// in the accent colour up to a round knob. A press sets the value at once and
// a drag follows the pointer; from the keyboard (reached with Tab) the arrow
// keys move it by its step (or a hundredth of the range), Page Up and Page
// Down by a tenth, Home and End to the ends. Only the user's changes are
// signalled, on every step of a drag (valueEdited); setValue() shows a value
// without telling anyone, and a value outside the range is drawn at the
// nearest end but kept as it is, so showing never changes what is held.
//
// For assistive technologies it is a slider over its range whose name is its
// accessible name and whose value is the text the form gives it
// (setAccessibleValueText: "35 percent", "900 RPM/s"), offered as its
// description too when it has none of its own. Each move the user makes is
// told by one value change; a value or text shown from outside tells nothing. It is labelled by the label
// beside it (a buddy) and, before that, by its heading when it has one
// (accessibility::setHeadingLabel).
#include <QString>
#include <QWidget>

#include <optional>

namespace brevanto {

class FormSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int trackHeight = 4;
    static constexpr int knobSide = 18;
    static constexpr int minimumWidth = 120;

    // Over `minimum`...`maximum`; with a step, every value the user makes is
    // a whole number of steps from the minimum.
    FormSlider(double minimum, double maximum, std::optional<double> step = std::nullopt, QWidget* parent = nullptr);

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    std::optional<double> step() const { return step_; }
    double value() const { return value_; }
    // Shows `value` (kept as given, drawn clamped into the range); signals nothing.
    void setValue(double value);
    bool isDragging() const { return dragging_; }

    void setAccessibleValueText(const QString& text);
    const QString& accessibleValueText() const { return accessibleValue_; }

    // The value a pointer at `x` (widget coordinates) stands for, on a step.
    double valueAt(double x) const;
    // The knob's centre for the value shown.
    QPointF knobCenter() const;
    // A complete edit from outside the pointer (keys, assistive technologies):
    // the value, fitted to the range and step, signalled when it differs.
    void editValue(double value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user moved the slider to `value` (inside the range).
    void valueEdited(double value);
    // True when a drag begins, false when it ends.
    void editingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double fitted(double value) const;
    double fraction(double value) const;
    double travelLeft() const;
    double travelWidth() const;
    void endDrag();

    double minimum_;
    double maximum_;
    std::optional<double> step_;
    double value_;
    bool dragging_ = false;
    QString accessibleValue_;
};

}  // namespace brevanto
