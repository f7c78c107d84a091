/*
 * Builds the backdrop picker as a column of a title label, a row with one swatch button per scene,
 * and a wrapping caption. The picker keeps the chosen scene and a Presentation computed from it by
 * present(); setSelection() recomputes that presentation and apply() passes each entry's selected
 * flag to its swatch, which moves its accent ring and sends an accessibility state change. A
 * swatch click goes through the picker's handler, which ignores the chosen scene, updates the
 * selection and then emits selectionEdited. The engine-bound constructor writes those choices into
 * the engine setting and mirrors the setting's changes back through setSelection(). Miniatures
 * come from one process-wide cache keyed by scene, appearance and pixel ratio.
 */
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// swatches_ has six slots indexed by scene.value(), so this stops the build if the number of
// scenes changes without that array.
static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(BackdropScene::allCases())>> == 6);

// Passes the view's length explicitly, so the view needs no terminating zero.
QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// sizeHint() and paintEvent() both take the name font from here, so the measured text and the
// drawn text agree.
QFont nameFont(QFont::Weight weight) {
    QFont f = Theme::captionRole();
    f.setWeight(weight);
    return f;
}

// Raised only on a cache miss in thumbnail(); thumbnailRenders() reads it.
std::size_t& renderCount() {
    static std::size_t count = 0;
    return count;
}

// A swatch for assistive technologies: a button named after its scene, its
// tagline as the description, selected while its scene is chosen.
class SwatchAccessible final : public QAccessibleWidget {
public:
    explicit SwatchAccessible(BackdropSceneSwatch* swatch) : QAccessibleWidget(swatch, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return qtext(swatch()->scene().displayName());
        if (t == QAccessible::Description) return qtext(swatch()->scene().summary());
        return QAccessibleWidget::text(t);
    }
    // Every swatch is selectable; selected follows the swatch, and setSelected() sends the event
    // that tells listeners this flag changed.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = swatch()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Goes through click(), so the picker's clicked handler runs exactly as for a mouse click,
    // including ignoring the already chosen scene.
    void doAction(const QString& name) override {
        if (name == pressAction()) swatch()->click();
    }

private:
    BackdropSceneSwatch* swatch() const { return static_cast<BackdropSceneSwatch*>(widget()); }
};

}  // namespace

// ---- the swatch ------------------------------------------------------------------------

BackdropSceneSwatch::BackdropSceneSwatch(BackdropScene scene, bool selected, QWidget* parent)
    : QAbstractButton(parent),
      scene_(scene),
      selected_(selected),
      ring_(Theme::Animation::spring(Theme::snappy), selected ? 1.0 : 0.0),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    // Around the miniature and the name, apart from the selection ring.
    FocusRing::install(this, [this] {
        // Corner radius 6 + 2.5 + 3 = 11.5: the selection ring's 8.5 grown by the focus margin, so
        // both outlines keep parallel corners.
        return FocusRing::inside(QRectF(rect()),
                                 Theme::SurfaceShape::roundedRect(thumbnailRadius + ringPadding + focusMargin));
    });
    installAccessibleInterface<BackdropSceneSwatch, SwatchAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    // Tab focus only, so a mouse click does not move the keyboard focus onto the swatch.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(qtext(scene.displayName()));
    // Escaped so a summary containing < or & shows literally instead of being taken as rich text.
    setToolTip(qtext(scene.summary()).toHtmlEscaped());
    setAccessibleName(qtext(scene.displayName()));
    setAccessibleDescription(qtext(scene.summary()));
    // paintEvent() picks the light or dark miniature and the colours at paint time, so an
    // appearance change only needs a repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

const QImage& BackdropSceneSwatch::thumbnail(BackdropScene scene, bool dark, double devicePixelRatio) {
    static std::map<std::tuple<int, bool, double>, QImage> cache;
    // A zero, negative, NaN or infinite ratio falls back to 1, so the image size below stays
    // finite and positive.
    const double dpr = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    // The exact ratio is part of the key, so screens at 1.25 and 1.5 get separate miniatures.
    const auto key = std::make_tuple(int(scene.value()), dark, dpr);
    // The reference handed out points into the map; std::map entries never move on later
    // insertions, so earlier references stay valid for the process.
    if (const auto found = cache.find(key); found != cache.end()) return found->second;

    ++renderCount();
    const QImage backdrop = renderBackdrop(scene, dark, thumbnailSize, dpr, textureScale);
    // Pixel size rounds up: 40×28 at ratio 1.1 gives 44×31, since 28 × 1.1 = 30.8.
    QImage image(int(std::ceil(thumbnailSize.width() * dpr)), int(std::ceil(thumbnailSize.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter below works in the logical 40×28 space.
    image.setDevicePixelRatio(dpr);
    // Pixels outside the rounded clip are never painted, so they stay transparent.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so it has finished with the image before the image is
        // moved into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(thumbnailSize));
        const auto shape = Theme::SurfaceShape::roundedRect(thumbnailRadius);
        painter.setClipPath(shape.path(bounds));
        painter.drawImage(bounds, backdrop);
        painter.setClipping(false);
        // The border lies inside the outline.
        painter.setPen(QPen(Theme::hairline().resolve(dark), thumbnailBorder));
        painter.setBrush(Qt::NoBrush);
        // The 0.5-wide stroke is centred 0.25 in from the edge.
        painter.drawPath(shape.insetPath(bounds, thumbnailBorder / 2));
    }
    return cache.emplace(key, std::move(image)).first->second;
}

std::size_t BackdropSceneSwatch::thumbnailRenders() { return renderCount(); }

void BackdropSceneSwatch::setSelected(bool selected, bool animated) {
    // Returns early on no change, so apply() can touch every swatch without restarting rings or
    // sending extra events.
    if (selected == selected_) return;
    selected_ = selected;
    const double target = selected ? 1.0 : 0.0;
    if (animated) {
        // Springs from the ring's current opacity toward the target, so a reversal mid-move
        // continues smoothly.
        ring_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
    } else {
        // A fresh value resting at the target: the ring jumps and nothing animates.
        ring_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
    }
    update();
    // After a jump isAnimating() is false, so the ticker starts only for the spring.
    if (isAnimating()) ticker_.start();
    if (QAccessible::isActive()) {
        // Only the selected flag is set here, marking which state changed; the new value itself is
        // read from SwatchAccessible::state().
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

double BackdropSceneSwatch::ringOpacity() const {
    // A spring can overshoot its target; the clamp keeps the alpha factor within 0..1.
    return std::clamp(ring_.value(Theme::animationNow()), 0.0, 1.0);
}

bool BackdropSceneSwatch::isAnimating() const { return ring_.isAnimating(Theme::animationNow()); }

// Example: a name 52 wide with line height 15 gives max(45, 52) = 52 and 28 + 5 + 5 + 15 = 53, so
// 58×59 with the margins.
QSize BackdropSceneSwatch::sizeHint() const {
    // Measured in the semibold name, so a swatch keeps its size as the choice moves.
    const QFontMetricsF metrics(nameFont(QFont::DemiBold));
    const double padded = thumbnailSize.width() + 2 * ringPadding;
    const double width = std::max(padded, metrics.horizontalAdvance(text()));
    const double height = thumbnailSize.height() + 2 * ringPadding + nameSpacing + metrics.height();
    return {int(std::ceil(width)) + 2 * focusMargin, int(std::ceil(height)) + 2 * focusMargin};
}

QRectF BackdropSceneSwatch::ringRect() const {
    const double w = thumbnailSize.width() + 2 * ringPadding;
    const double h = thumbnailSize.height() + 2 * ringPadding;
    // The ring box is 45×33, centred horizontally and starting below the top focus margin.
    return {(width() - w) / 2, double(focusMargin), w, h};
}

void BackdropSceneSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::isDark(this);
    const QRectF ring = ringRect();
    // Insetting by the padding gives back the 40×28 miniature area.
    const QRectF thumb = ring.adjusted(ringPadding, ringPadding, -ringPadding, -ringPadding);
    painter.drawImage(thumb, thumbnail(scene_, dark, devicePixelRatioF()));

    const double opacity = ringOpacity();
    // A fully transparent ring is not stroked at all.
    if (opacity > 0) {
        QColor accent = Theme::accent();
        // Scales the accent's own alpha rather than replacing it.
        accent.setAlphaF(float(accent.alphaF() * opacity));
        painter.setPen(QPen(accent, ringWidth));
        painter.setBrush(Qt::NoBrush);
        const auto ringShape = Theme::SurfaceShape::roundedRect(thumbnailRadius + ringPadding);
        // Inset by half the pen width, so the 2-wide stroke lies inside the ring box.
        painter.drawPath(ringShape.insetPath(ring, ringWidth / 2));
    }

    painter.setFont(nameFont(selected_ ? QFont::DemiBold : QFont::Normal));
    painter.setPen((selected_ ? Theme::primary() : SystemColor::secondary()).resolve(this));
    // Spans from just below the ring to the bottom focus margin, across the width inside the side
    // margins.
    const QRectF name(focusMargin, ring.bottom() + nameSpacing, width() - 2 * focusMargin,
                      height() - focusMargin - ring.bottom() - nameSpacing);
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

// ---- the picker ------------------------------------------------------------------------

BackdropScenePicker::Presentation BackdropScenePicker::present(BackdropScene selection) {
    // Pure: swatches follow allCases() order, and only the one equal to `selection` is marked
    // selected with the semibold weight and primary colour.
    Presentation p;
    p.title = QStringLiteral("Backdrop");
    p.caption = QStringLiteral("Panels are real glass. They refract whatever sits behind them.");
    for (const BackdropScene scene : BackdropScene::allCases()) {
        const bool selected = scene == selection;
        p.swatches.push_back({scene, qtext(scene.displayName()), qtext(scene.summary()), selected,
                              selected ? QFont::DemiBold : QFont::Normal,
                              selected ? Theme::primary() : SystemColor::secondary()});
    }
    return p;
}

BackdropScenePicker::BackdropScenePicker(BackdropScene selection, QWidget* parent)
    : QWidget(parent), selection_(selection), presentation_(present(selection)) {
    setAttribute(Qt::WA_NoSystemBackground);
    // As wide as the form gives it, so the caption wraps only where it must.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    column->setSpacing(spacing);
    title_ = new ThemedLabel(presentation_.title, Theme::rowLabel(), Theme::primary(), this);
    column->addWidget(title_);

    auto* row = new QHBoxLayout;
    // The swatches keep room for the focus ring: their frames stand 10 points apart.
    row->setSpacing(spacing - 2 * BackdropSceneSwatch::focusMargin);
    for (const BackdropScene scene : BackdropScene::allCases()) {
        auto* swatch = new BackdropSceneSwatch(scene, scene == selection_, this);
        // Same index as swatch(), which apply() uses to reach each button.
        swatches_[scene.value()] = swatch;
        row->addWidget(swatch, 0, Qt::AlignTop);
        // A click on the chosen scene changes nothing.
        connect(swatch, &QAbstractButton::clicked, this, [this, scene] {
            if (scene == selection_) return;
            // The selection is updated before the signal, so a slot calling selection() already
            // sees the new scene.
            setSelection(scene);
            emit selectionEdited(scene);
        });
    }
    // The stretch keeps the swatches packed to the left when the picker is wider than they need.
    row->addStretch(1);
    column->addLayout(row);

    caption_ = new ThemedLabel(presentation_.caption, Theme::captionRole(), SystemColor::secondary(), this);
    caption_->setWordWrap(true);
    column->addWidget(caption_);
}

BackdropScenePicker::BackdropScenePicker(BrevantoEngine& engine, QWidget* parent)
    : BackdropScenePicker(engine.backdropScene(), parent) {
    // The setting may change elsewhere (Restore Defaults): the ring follows.
    engine.backdropScene.onChange(this, [this, &engine] { setSelection(engine.backdropScene()); });
    connect(this, &BackdropScenePicker::selectionEdited, this,
            [&engine](BackdropScene scene) { engine.backdropScene.assign(scene); });
}

void BackdropScenePicker::setSelection(BackdropScene selection) {
    if (selection == selection_) return;
    selection_ = selection;
    presentation_ = present(selection_);
    // Always animated, whether the change came from a click or from the engine.
    apply(true);
}

void BackdropScenePicker::apply(bool animated) {
    // Every swatch is visited; those whose flag did not change return early in setSelected().
    for (const Swatch& s : presentation_.swatches) swatch(s.scene)->setSelected(s.selected, animated);
}

}  // namespace brevanto
