/*
 * Draws and drives the export button. An animated value going from 0 (idle) to 1 (exported) is
 * read at each paint to cross-fade the presenter's two looks: shadow, border and label alike. A
 * frame ticker repaints only while that value moves. Blurred shadows are cached per look and pixel
 * size. The accessible interface reads its name and description from the button's state, not its
 * text.
 */
#include "BrevantoApp/Views/Power/ExportButton.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

QColor withAlpha(QColor color, double alpha) {
    // Scales the colour's own alpha rather than replacing it, so a colour at 0.5 with alpha 0.4
    // ends at 0.2.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// The symbol's square side is 1.2 × the strong label font's pixel size, rounded; a 13 px font
// gives 15.6, so 16.
double symbolSide() { return std::round(Theme::controlLabelStrong().pixelSize() * 1.2); }

// A button read as it shows: the export's name while idle, "Exported" during
// the flash; described by a failure while there is one, else by its tool tip.
class ExportButtonAccessible final : public QAccessibleWidget {
public:
    explicit ExportButtonAccessible(ExportButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // The name follows the target, not the fade: it reads "Exported" from the moment the
            // flash is set, and otherwise the fixed idle label.
            return button()->isExported() ? button()->shownText() : PowerAnalyticsPresenter::exportAccessibilityLabel();
        }
        if (t == QAccessible::Description && !button()->failure().isEmpty()) return button()->failure();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled()) button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ExportButton* button() const { return static_cast<ExportButton*>(widget()); }
};

}  // namespace

// The value starts resting at 0. The ticker runs only while that value is moving and the button is
// visible, and each frame just repaints.
ExportButton::ExportButton(QWidget* parent)
    : QAbstractButton(parent),
      exported_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    installAccessibleInterface<ExportButton, ExportButtonAccessible>();
    // Around the capsule, clear of its border.
    FocusRing::install(this, [this] {
        return FocusRing::Outline{Theme::SurfaceShape::capsule().path(capsuleRect().adjusted(-2.5, -2.5, 2.5, 2.5))};
    });
    setFont(Theme::controlLabelStrong());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(PowerAnalyticsPresenter::exportToolTip().toHtmlEscaped());
    CCPressStyle::install(this);
    CCHoverLighten::install(this, Theme::SurfaceShape::capsule())
        ->setMargins(QMarginsF(shadowRoom, shadowRoom, shadowRoom, shadowRoom));
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ExportButton::setExported(bool exported, bool animated) {
    // Read before the target moves, since isExported() reads the target; only a change from idle
    // to exported counts.
    const bool arrives = exported && !isExported();
    if (animated) {
        exported_.setTarget(exported ? 1.0 : 0.0, Theme::animationNow(), Theme::reduceMotion());
    } else {
        // Without animation, the value is rebuilt resting at its target, so no motion is left
        // over.
        exported_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), exported ? 1.0 : 0.0);
    }
    // The face is drawn from the looks (shownText()); the button's own text
    // stays unset, since setting it would announce each flash and its end.
    update();
    // The ticker starts only for a moving value; a jump is drawn by the single update above.
    if (isAnimating()) ticker_.start();
    // The export's result, told once as it shows.
    if (arrives) accessibility::announce(this, QAccessible::NameChanged);
}

void ExportButton::setFailure(const QString& text) {
    // An unchanged text does nothing, so a repeated failure is not told twice; clearing to empty
    // is silent.
    if (text == failure_) return;
    failure_ = text;
    if (!failure_.isEmpty()) accessibility::announce(this, QAccessible::DescriptionChanged);
}

double ExportButton::exportedShare() const { return exported_.value(Theme::animationNow()); }

QString ExportButton::shownText() const { return PowerAnalyticsPresenter::exportLook(isExported()).text; }

QSize ExportButton::sizeHint() const {
    // Wide enough for either label, so the flash does not move the layout.
    const QFontMetricsF metrics(font());
    // Example: a symbol of 16, spacing 7, a widest label of 70, insets of 2 × 12 and shadow room
    // of 2 × 8 give a width of 133.
    const double label = std::max(metrics.horizontalAdvance(PowerAnalyticsPresenter::exportLook(false).text),
                                  metrics.horizontalAdvance(PowerAnalyticsPresenter::exportLook(true).text));
    const double width = symbolSide() + spacing + label + 2 * horizontalInset + 2 * shadowRoom;
    const double height = std::max(symbolSide(), metrics.height()) + 2 * verticalInset + 2 * shadowRoom;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QRectF ExportButton::capsuleRect() const {
    return QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

bool ExportButton::hitButton(const QPoint& pos) const {
    return Theme::SurfaceShape::capsule().path(capsuleRect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

const QImage& ExportButton::shadowImage(const PowerAnalyticsPresenter::ExportLook& look, double dpr) {
    // Looks are told apart by their text: the exported look's text picks slot 1, and any other
    // text picks slot 0.
    const int index = look.text == PowerAnalyticsPresenter::exportLook(true).text ? 1 : 0;
    const QSize size = (QSizeF(this->size()) * dpr).toSize();
    // Rebuilt only when the size in device pixels changes, so a resize or a new pixel ratio
    // redraws it.
    if (shadowSizes_[index] != size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // An opaque black capsule shifted down by the look's offset; the look's opacity is
            // applied only when the image is drawn.
            p.fillPath(Theme::SurfaceShape::capsule().path(capsuleRect().translated(0, look.shadowOffset)),
                       QColor(0, 0, 0, 255));
        }
        // The blur works in device pixels: the exported look's radius of 6 at a pixel ratio of 2
        // passes 6.
        Theme::gaussianBlur(image, look.shadowRadius * dpr / 2, Theme::BlurEdges::transparent);
        shadows_[index] = image;
        shadowSizes_[index] = size;
    }
    return shadows_[index];
}

void ExportButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    // Clamped so a spring overshooting 0 or 1 never gives a negative or excess weight.
    const double t = std::clamp(exportedShare(), 0.0, 1.0);
    const auto idle = PowerAnalyticsPresenter::exportLook(false);
    const auto done = PowerAnalyticsPresenter::exportLook(true);
    const double dpr = devicePixelRatioF();
    // Holds the disabled dimming, so every opacity below is a share of it.
    const double base = painter.opacity();

    // The two shadows, blended.
    painter.setOpacity(base * (1 - t) * idle.shadowOpacity);
    // Each shadow draws at its share of the fade times its own opacity: at t = 0.5, the idle one
    // draws at 0.03 and the exported one at 0.05. A shadow with no weight is not built.
    if (1 - t > 0) painter.drawImage(QPointF(0, 0), shadowImage(idle, dpr));
    painter.setOpacity(base * t * done.shadowOpacity);
    if (t > 0) painter.drawImage(QPointF(0, 0), shadowImage(done, dpr));
    painter.setOpacity(base);

    const QRectF face = capsuleRect();
    const auto capsule = Theme::SurfaceShape::capsule();
    painter.fillPath(capsule.path(face), PowerAnalyticsPresenter::exportCapsuleFill().resolve(this));
    // The border blends from the hairline at full strength into green at 0.4 opacity as t moves to
    // 1.
    const QColor border = Theme::mix(withAlpha(idle.border.resolve(this), idle.borderOpacity),
                              withAlpha(done.border.resolve(this), done.borderOpacity), t);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the stroke so the 0.5 px line lies wholly inside the capsule.
    painter.drawPath(capsule.insetPath(face, borderWidth / 2));

    // The label: symbol and text, each look fading into the other.
    const QFontMetricsF metrics(font());
    const double side = symbolSide();
    const auto drawLabel = [&](const PowerAnalyticsPresenter::ExportLook& look, double opacity) {
        if (opacity <= 0) return;
        painter.setOpacity(base * opacity);
        const QColor ink = look.foreground.resolve(this);
        const double width = side + spacing + metrics.horizontalAdvance(look.text);
        // Symbol, spacing and text are centred as one group, each look on its own width, so the
        // two labels fade in place.
        const double left = face.center().x() - width / 2;
        Symbols::drawSymbol(painter, look.symbol, QRectF(left, face.center().y() - side / 2, side, side), ink, 0,
                            QFont::DemiBold);
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(QRectF(left + side + spacing, face.top(), width, face.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, look.text);
    };
    drawLabel(idle, 1 - t);
    drawLabel(done, t);
}

}  // namespace brevanto
