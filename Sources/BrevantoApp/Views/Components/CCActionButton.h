#pragma once
// A push button drawn in the theme's own style, plain or prominent, so the two
// sit together on glass: plain is a quiet translucent face with a hairline and
// text in the primary colour; prominent (the main action of a banner or
// section) is filled with the current accent colour with white text; the
// destructive look (Delete, Replace) is filled with a deep red that white
// text reads on at 4.5:1 or more in both appearances. All
// shrink while held (the control-centre press style), take the hover wash,
// and show the focus ring around the face while the keyboard is in use;
// around a filled face the ring stands apart from the fill. Its text
// is plain: an ampersand shows as itself, never as a shortcut mark.
#include <QPushButton>

#include <optional>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class CCHoverLighten;
class CCPressStyle;

class CCActionButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 7;
    static constexpr int horizontalPadding = 12;
    static constexpr int minimumHeight = 24;
    // Room around the face for the focus ring.
    static constexpr int ringMargin = 2;

    CCActionButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    // Shows `text` as it is.
    void setPlainText(const QString& text);
    void setProminent(bool prominent);
    bool isProminent() const { return prominent_; }
    // Filled red with white text, over the plain or prominent look.
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive_; }
    // The destructive face's fill in each appearance.
    static const Theme::AdaptiveColor& destructiveFill();

    CCPressStyle* pressStyle() const { return press_; }
    CCHoverLighten* hoverWash() const { return hover_; }
    // The face inside the focus ring's margin (widget coordinates).
    QRectF faceRect() const;
    // The fill of the face in the current look and appearance; none: plain.
    std::optional<QColor> faceFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool prominent_;
    bool destructive_ = false;
    CCPressStyle* press_;
    CCHoverLighten* hover_;
};

}  // namespace brevanto
