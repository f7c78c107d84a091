#pragma once
// The control-centre slider: a capsule 22 points high on interactive glass,
// as wide as it is given, with a value fill growing from the leading edge
// (never narrower than a 22-point circle), the icon on the fill and, at the
// trailing end, the pending text while a drag is under way (when a pending
// label is given) or else the trailing icon.
//
// A press anywhere sets the value at once and a drag follows the pointer
// (mirrored in a right-to-left layout). Only the user's changes are signalled:
// setValue() shows a value without telling anyone, so a view that refreshes
// from the engine never writes back, and a value outside 0...1 is drawn at the
// nearest end but kept as it is. For assistive technologies it is a standard
// slider over 0...1 whose value text is the pending label's text for the
// value shown (else its percentage, "55%"), offered as its description too
// when it has none of its own; a change the user makes is told by one value
// change, a value shown from outside by none (it may follow the fans). From
// the keyboard (reached with Tab) the arrow keys move it by 5 % and Home and
// End go to the ends.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

// The slider's two inks, each made once.
namespace CCSliderTrackInk {
// The value fill: sRGB 0.239, 0.259, 0.298 in the light appearance, white in the dark.
const Theme::AdaptiveColor& valueFill();
// The icon on the fill: white in the light appearance, black at 60 % in the dark.
const Theme::AdaptiveColor& glyphInk();
}  // namespace CCSliderTrackInk

class CCSliderTrack : public QWidget {
    Q_OBJECT
public:
    static constexpr int trackHeight = 22;
    static constexpr int rowPadding = 6;
    static constexpr double keyStep = 0.05;

    using PendingLabel = std::function<QString(double value)>;

    CCSliderTrack(std::string icon, std::optional<std::string> trailingIcon = std::nullopt,
                  std::optional<QString> label = std::nullopt, PendingLabel pendingLabel = {},
                  QWidget* parent = nullptr);

    double value() const { return value_; }
    // Shows `value` (kept as given, drawn clamped into 0...1); signals nothing.
    void setValue(double value);
    bool isDragging() const { return dragging_; }
    const std::optional<QString>& label() const { return label_; }
    // What the value shown stands for, as assistive technologies read it: the
    // pending label's text, else the percentage ("55%").
    QString valueText() const;

    // The value a pointer at `x` (widget coordinates) stands for.
    double valueAt(double x) const;
    // The fill's rectangle for the value shown.
    QRectF fillRect() const;
    // Where the trailing readout (or icon) is drawn, and whether on the fill.
    // It stays clear of the fill's end: beyond it by at least the row's
    // padding, or, once the fill comes that close, inside the fill as far
    // from its end, in the fill's glyph ink. Empty when nothing is shown there.
    struct TrailingPlace {
        QRectF rect;
        bool onFill = false;
    };
    TrailingPlace trailingPlace() const;
    // Sets a value as a complete edit from outside the pointer (assistive
    // technologies, keys): editing begins, the value, editing ends.
    void editValue(double value);
    // What a press or drag would do, read as the description in place of the
    // value text while there is one ("Dragging takes over..."); it follows the
    // engine's state, so a new one is not announced.
    void setHint(const QString& hint) { hint_ = hint; }
    const QString& hint() const { return hint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user moved the slider to `value` (0...1).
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
    void dragTo(double x);
    void endDrag();

    std::string icon_;
    std::optional<std::string> trailingIcon_;
    std::optional<QString> label_;
    PendingLabel pendingLabel_;
    QString hint_;
    double value_ = 0;
    bool dragging_ = false;
    Theme::GlassBackground glass_;
};

}  // namespace brevanto
