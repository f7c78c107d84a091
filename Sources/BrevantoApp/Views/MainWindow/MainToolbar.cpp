/*
 * Builds the toolbar's row of an empty leading spacer, the forecast chip, and a trailing layout
 * holding the Turbo button and an optional search field, then keeps the two controls in step with
 * the engine. Changes to the fans, turbo, forecast, threshold or unit each schedule a refresh. A
 * refresh asks MainViewPresenter for fresh records and hands them to the button and the chip. Each
 * control animates through a Theme value and a FrameTicker that repaints while its animation runs
 * and the widget is visible. The first refresh applies states without animation, and later ones
 * animate.
 */
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The chip is one element: its name and its value in words; what it draws is
// not read out piece by piece. The value is its description too, which the
// desktop's bridge passes on where it drops a value text.
class ForecastChipInterface final : public QAccessibleWidget {
public:
    // The StaticText role makes the chip read as a single text element rather than a control.
    explicit ForecastChipInterface(ForecastChipView* chip) : QAccessibleWidget(chip, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return MainViewPresenter::kForecastAccessibleName;
        // The value comes from the presentation being animated toward, so a reader hears the new
        // state while the old one is still fading out.
        if (t == QAccessible::Value) return chip()->presentation().accessibleValue;
        if (t == QAccessible::Description) {
            return accessibility::descriptionOrValue(QAccessibleWidget::text(t), chip()->presentation().accessibleValue);
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }

private:
    // The static_cast holds because this interface is only ever constructed with a
    // ForecastChipView.
    ForecastChipView* chip() const { return static_cast<ForecastChipView*>(widget()); }
};

// The caption role; a run that shows a changing number lays its digits out at one advance.
const QFont& runFont(const ForecastChipPresentation::Run& run) {
    // Built once, on the first call, and shared by every run of every chip.
    static const QFont figure = Theme::monospacedDigits(Theme::captionRole());
    return run.figure ? figure : Theme::captionRole();
}

}  // namespace

// ---- Turbo -----------------------------------------------------------------------------------

TurboToolbarButton::TurboToolbarButton(QWidget* parent)
    : AccessibleButton(parent),
      engagement_(Theme::Animation::spring(Theme::bouncy), 0),
      ticker_(
          framesPerSecond, [this] { return engagement_.isAnimating(Theme::animationNow()) && isVisible(); },
          [this] { update(); }, this) {
    // Around the orange face while engaged, in a colour that stands apart from it.
    setFocusRingShape(Theme::SurfaceShape::roundedRect(8), [this] {
        // The switch happens at half engagement, so the ring changes colour midway through the
        // spring; below that no face colour is passed.
        return engagement() > 0.5 ? std::optional(engagedFace()) : std::nullopt;
    });
    setAccessibleName(MainViewPresenter::kTurbo);
    // These start as off until the first setState, which the toolbar's constructor triggers
    // through its first refresh.
    setAccessibleChecked(false);
    setAccessibleValue(QStringLiteral("Off"));
    setFont(Theme::controlLabel());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // qOverload selects the parameterless update(), since QWidget::update is overloaded.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void TurboToolbarButton::setState(const TurboButtonState& state, bool animated) {
    // Compared before state_ is overwritten, so the spring only restarts when engagement actually
    // flips; a refresh with the same flag leaves a running animation alone.
    const bool engagedChanged = state.engaged != state_.engaged;
    state_ = state;
    setAccessibleChecked(state.engaged);
    setAccessibleValue(state.accessibleValue);
    if (engagedChanged) {
        if (animated) {
            engagement_.setTarget(state.engaged ? 1 : 0, Theme::animationNow(), Theme::reduceMotion());
            // Started so frames are painted while the spring moves; its predicate stops it once
            // engagement settles or the button is hidden.
            ticker_.start();
        } else {
            // Without animation the value is rebuilt at rest at 1 or 0, dropping any spring in
            // progress.
            engagement_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::bouncy), state.engaged ? 1 : 0);
        }
    }
    update();
}

QSize TurboToolbarButton::sizeHint() const {
    const int text = QFontMetrics(font()).horizontalAdvance(MainViewPresenter::kTurbo);
    // Padding on both sides, the glyph, a 6-pixel gap and the title's advance: with a title
    // advance of 40, 2*12 + 16 + 6 + 40 = 86 wide, 28 high.
    return {2 * horizontalPadding + glyphSize + 6 + text, height};
}

void TurboToolbarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabled, the face fades; the ink takes the faint symbol colour instead
    // of fading with it, so the glyph and title still stand out 3:1.
    if (!isEnabled()) painter.setOpacity(disabledFaceOpacity);
    // The spring may overshoot past 1, hence the clamps wherever engagement mixes colours.
    const double on = engagement();
    // The half-pixel inset centres the 1-pixel hairline on pixel rows, inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(8);
    // Bordered: the faint fill with a hairline; prominent: the orange face.
    const QColor orange = engagedFace();
    // The fill mixes from the quaternary fill toward the orange face by engagement: 0 gives the
    // bordered look, 1 the orange, 0.5 halfway between.
    painter.fillPath(shape.path(face), Theme::mix(SystemColor::quaternaryFill().resolve(this), orange, std::clamp(on, 0.0, 1.0)));
    QColor edge = Theme::hairline().resolve(this);
    // The hairline fades as the face turns orange: at engagement 0.25 it keeps 75% of its alpha,
    // and at 1 none.
    edge.setAlphaF(edge.alphaF() * float(1 - std::clamp(on, 0.0, 1.0)));
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape.path(face));
    // While pressed, a black veil at alpha 30 of 255 darkens whichever face is shown.
    if (isDown()) painter.fillPath(shape.path(face), QColor(0, 0, 0, 30));

    // Opacity returns to full before the ink, so a disabled face's fading does not reach the glyph
    // and title.
    painter.setOpacity(1);
    const QColor ink = inkColor();
    const double x = horizontalPadding;
    const QRectF glyph(x, (height - glyphSize) / 2.0, glyphSize, glyphSize);
    // An empty symbol, as in a default-constructed state, falls back to "flame".
    Symbols::drawSymbol(painter, state_.symbol.empty() ? "flame" : state_.symbol, glyph, ink);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(glyph.right() + 6, 0, width() - glyph.right() - 6, height), Qt::AlignLeft | Qt::AlignVCenter,
                     MainViewPresenter::kTurbo);
}

QColor TurboToolbarButton::engagedFace() const {
    // The orange tint, deepened as far as the white title needs to read 4.5:1 on it.
    return Theme::accentUnderWhiteText(Theme::warningOrange().resolve(this));
}

QColor TurboToolbarButton::inkColor() const {
    if (!isEnabled()) return SystemColor::tertiaryGlyph().resolve(this);
    // At engagement 0.5, for example, the ink lies halfway between the secondary colour and white.
    return Theme::mix(SystemColor::secondary().resolve(this), QColor(Qt::white), std::clamp(engagement(), 0.0, 1.0));
}

// ---- the forecast chip -------------------------------------------------------------------------

ForecastChipView::ForecastChipView(QWidget* parent)
    : QWidget(parent),
      change_(Theme::Animation::spring(Theme::smooth), ForecastChipPresentation{}),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    // Makes ForecastChipInterface this widget's accessible interface.
    installAccessibleInterface<ForecastChipView, ForecastChipInterface>();
    // The chip paints only its symbol and text, over the toolbar's backdrop.
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ForecastChipView::setPresentation(const ForecastChipPresentation& presentation, bool animated) {
    // An equal presentation, compared field by field, returns early, so repeated refreshes neither
    // restart the cross-fade nor relayout.
    if (presentation == change_.value()) return;
    // The forecast is read when asked, never announced: it follows the temperatures.
    if (animated) {
        // The outgoing presentation stays reachable as previous(), which paintEvent fades out.
        change_.watch(presentation, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    } else {
        // Without animation, an instant animation is rebuilt on the new presentation, so nothing
        // old fades out.
        change_ = Theme::MotionAwareAnimation<ForecastChipPresentation>(Theme::Animation::instant(), presentation);
    }
    // The width follows the text: going from "Steady" to a rising forecast with minutes widens the
    // chip.
    updateGeometry();
    update();
}

int ForecastChipView::widthOf(const ForecastChipPresentation& presentation) const {
    // The glyph box is the small caption's pixel size plus 4, the same box paintChip draws in.
    const int glyph = Theme::captionSmall().pixelSize() + 4;
    double text = 0;
    for (const ForecastChipPresentation::Run& run : presentation.runs) {
        text += Theme::textAdvance(run.text, runFont(run));
    }
    // Advances are summed as doubles and rounded up once, so the fractions of several runs cannot
    // clip the last one.
    return glyph + spacing + int(std::ceil(text));
}

QSize ForecastChipView::sizeHint() const {
    // While cross-fading, the wider of the old and new widths is used: old 120 and new 60 keep 120
    // until the fade ends, so neither is clipped.
    const int width = std::max(widthOf(change_.value()), isAnimating() ? widthOf(change_.previous()) : 0);
    return {width + 2, QFontMetrics(Theme::captionRole()).height() + 4};
}

void ForecastChipView::paintChip(QPainter& painter, const ForecastChipPresentation& p, double opacity) const {
    // Nothing is drawn at zero opacity or for a presentation without runs, such as the default one
    // the chip starts from.
    if (opacity <= 0 || p.runs.empty()) return;
    painter.setOpacity(opacity);
    const int total = widthOf(p);
    // The content is centred, which matters while the wider of two presentations sets the widget's
    // width.
    double x = (width() - total) / 2.0;
    const double glyph = Theme::captionSmall().pixelSize() + 4;
    const QColor secondary = SystemColor::secondary().resolve(this);
    Symbols::drawSymbol(painter, p.symbol, QRectF(x, (height() - glyph) / 2, glyph, glyph), secondary);
    x += glyph + spacing;
    for (const ForecastChipPresentation::Run& run : p.runs) {
        // Only runs marked urgent take the threshold's heat colour; the other runs and the symbol
        // use the secondary colour.
        painter.setPen(run.urgent ? p.urgentColor.resolve(this) : secondary);
        const QFont& font = runFont(run);
        const double w = Theme::textAdvance(run.text, font);
        // One extra pixel of width keeps the last glyph's antialiased edge from being cut.
        Theme::drawText(painter, QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, run.text, font);
        // x advances by the unrounded width, so the runs abut exactly as widthOf measured them.
        x += w;
    }
}

void ForecastChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Clamped so an overshooting spring never yields a negative or above-one opacity.
    const double p = std::clamp(change_.progress(Theme::animationNow()), 0.0, 1.0);
    // Once progress reaches 1, only the new presentation is painted.
    if (p < 1) paintChip(painter, change_.previous(), 1 - p);
    paintChip(painter, change_.value(), p);
}

// ---- the toolbar ----------------------------------------------------------------------------------

MainToolbar::MainToolbar(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), turbo_(new TurboToolbarButton(this)), chip_(new ForecastChipView(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    // 10 pixels above and below within the 48-pixel height leave 28 for the controls, Turbo's own
    // height.
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    // The chip in the middle; Turbo at the trailing end, balanced by an equal
    // space at the leading end so the chip stays centred.
    auto* leading = new QWidget(this);
    leading->setAttribute(Qt::WA_NoSystemBackground);
    // Both sides take stretch 1 and share spare width equally, so the chip at stretch 0 stays
    // centred even as the trailing controls change.
    row->addWidget(leading, 1);
    row->addWidget(chip_, 0, Qt::AlignCenter);
    trailing_ = new QHBoxLayout();
    trailing_->setSpacing(10);
    // The stretch pushes Turbo and any search field to the far end.
    trailing_->addStretch(1);
    trailing_->addWidget(turbo_, 0, Qt::AlignVCenter);
    row->addLayout(trailing_, 1);

    // Toggles against the engine's state rather than the button's, so turbo that came on elsewhere
    // ends with one click.
    connect(turbo_, &QAbstractButton::clicked, this, [this] {
        if (engine_.isTurboEngaged()) {
            engine_.disengageTurbo();
        } else {
            engine_.engageTurbo();
        }
    });
    for (const FieldSignal* signal :
         {engine_.fans.signal(), engine_.isTurboEngaged.signal(), engine_.forecastChip.signal(), engine_.overheatThreshold.signal(), engine_.useFahrenheit.signal()}) {
        // Signals only schedule; refreshLater_ runs refresh afterwards, not once per signal
        // inline.
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    // Runs immediately, so the controls show real state before the toolbar is first shown;
    // refreshed_ is still false, so nothing animates.
    refresh();
}

void MainToolbar::setSearchField(SearchField* field) {
    // Placing the same field again returns early, keeping its place and width.
    if (search_ == field) return;
    if (search_) {
        trailing_->removeWidget(search_);
        search_->hide();
        // Unparenting keeps the old field from being deleted along with the toolbar.
        search_->setParent(nullptr);
    }
    search_ = field;
    if (field != nullptr) {
        // One width, its own, whatever the chip beside it says and however
        // narrow the window: its prompt always shows whole.
        field->setFixedWidth(field->sizeHint().width());
        trailing_->addWidget(field, 0, Qt::AlignVCenter);
        field->show();
    }
}

// search_ is a QPointer, so a field deleted elsewhere reads as null here; only SearchField objects
// are ever stored in it.
SearchField* MainToolbar::searchField() const { return static_cast<SearchField*>(search_.data()); }

void MainToolbar::refresh() {
    // Only the first refresh sets states without animation, so the window opens with controls at
    // rest instead of springing in from defaults.
    const bool animated = refreshed_;
    refreshed_ = true;
    const TurboButtonState turbo = MainViewPresenter::turboButton(engine_);
    turbo_->setState(turbo, animated);
    // Hidden without fans; the hidden button's ticker predicate also checks visibility, so it
    // stops ticking.
    turbo_->setVisible(turbo.present);
    chip_->setPresentation(MainViewPresenter::forecastChip(engine_), animated);
}

}  // namespace brevanto
