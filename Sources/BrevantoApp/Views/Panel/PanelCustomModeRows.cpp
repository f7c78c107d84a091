/*
 * Draws and drives the panel's list of custom modes. PanelCustomModeRows subscribes to the
 * engine's values and coalesces every change into reload. reload rebuilds the listed ids only
 * after the mode list itself changed; otherwise it just rebinds the rows in sight. LazyRows
 * creates rows for the visible indices and asks bind for each. bind maps an index to the engine's
 * list, builds a State with present, and hands it to PanelCustomModeRow::apply, which animates the
 * active plate. A click reads the row's current id and goes to tapped.
 */
#include "BrevantoApp/Views/Panel/PanelCustomModeRows.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/LazyRows.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"
#include "BrevantoApp/Views/Panel/PanelCaption.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The symbol square follows the emphasis font: a 13-pixel font gives a 16-pixel glyph.
double glyphSide() { return Theme::controlDetailEmphasis().pixelSize() + 3; }

QString oneLine(QString text) {
    // Every line or paragraph break, including the Unicode separators, becomes a space, so a name
    // with breaks still draws and elides on one line.
    return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar(0x2028), u' ').replace(QChar(0x2029), u' ');
}

}  // namespace

// ---- one row ---------------------------------------------------------------------------

PanelCustomModeRow::State PanelCustomModeRow::present(const CustomMode& mode, std::optional<double> temperature,
                                                      const std::optional<Uuid>& activeCustomModeID, bool fahrenheit,
                                                      bool precise) {
    State s;
    s.id = mode.id();
    s.symbol = mode.symbolName;
    s.name = QString::fromStdString(mode.name);
    // A missing or non-finite reading shows the dash.
    const double celsius = temperature.value_or(std::nan(""));
    s.temperatureText = std::isfinite(celsius) ? QString::fromStdString(TemperatureFormat::display(celsius, fahrenheit, precise))
                                               : QStringLiteral("\u2014");
    // The threshold compares Celsius before any conversion. For example, 75 °C gets its heat
    // colour even when shown as 167 °F.
    if (std::isfinite(celsius) && celsius >= thermalThreshold) s.thermalCelsius = celsius;
    s.percentText = ModeRowFormatting::percentText(mode.speed().percentage());
    s.active = CustomModesRowLogic::isActive(mode, activeCustomModeID);
    s.accessibleValue = s.active ? QStringLiteral("On") : QStringLiteral("Off");
    const std::string_view word = mode.speed().displayName();
    // chopped(1) drops the trailing percent sign: "25%" becomes "25", giving "Minimum 25 percent".
    s.spokenSpeed = QString::fromUtf8(word.data(), qsizetype(word.size())) + u' ' + s.percentText.chopped(1) +
                    QStringLiteral(" percent");
    s.accessibleHint = s.spokenSpeed + QStringLiteral(", ") + s.temperatureText;
    return s;
}

PanelCustomModeRow::PanelCustomModeRow(QWidget* parent)
    : AccessibleButton(parent),
      active_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return active_.isAnimating(Theme::animationNow()) && isVisible(); },
          [this] { update(); }, this) {
    setFocusRingShape(Theme::SurfaceShape::roundedRect(cornerRadius));
    setAccessibleChecked(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are resolved at paint time, so an appearance change only needs a repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PanelCustomModeRow::apply(const State& state) {
    const double target = state.active ? 1.0 : 0.0;
    // A first apply never counts as the same mode, even when its id equals the default one.
    const bool sameMode = applied_ && state.id == state_.id;
    // The user's own changes of the mode shown: a new name, a new speed.
    const bool renamed = sameMode && state.name != state_.name;
    const bool rehinted = sameMode && state.spokenSpeed != state_.spokenSpeed;
    if (!sameMode) {
        // A first state, or a reused row now showing another mode, sets the plate straight to its
        // end value without animating.
        active_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
    } else if (target != active_.target()) {
        // The spring animates toward the new target, honouring reduce-motion, and the ticker
        // drives the frames.
        active_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    }
    applied_ = true;
    // The plate's target is settled above, before this return; an equal state leaves the
    // accessible texts alone and skips a repaint.
    if (state == state_) return;
    state_ = state;
    // Every text is read when asked; the hint holds the live temperature. A
    // row turned on is told by its state, a rename and a new speed once while
    // the row shows, never by a row that comes to show another mode.
    setAccessibleLabel(state.name);
    setAccessibleHint(state.accessibleHint);
    setAccessibleValue(state.accessibleValue);
    setAccessibleChecked(state.active);
    if (renamed) accessibility::announce(this, QAccessible::NameChanged);
    if (rehinted) accessibility::announce(this, QAccessible::DescriptionChanged);
    update();
}

double PanelCustomModeRow::activeProgress() const {
    // The clamp keeps a spring that overshoots within 0...1, since the value scales the plate's
    // alpha.
    return std::clamp(active_.value(Theme::animationNow()), 0.0, 1.0);
}

QSize PanelCustomModeRow::sizeHint() const {
    const double line = std::max(QFontMetricsF(Theme::controlLabel()).height(), glyphSide());
    // Height is the taller of the label line and the glyph, plus 7 above and below: a 16-pixel
    // line gives 30.
    return {240, int(std::ceil(line)) + 2 * verticalPadding};
}

QSize PanelCustomModeRow::minimumSizeHint() const { return {120, sizeHint().height()}; }

void PanelCustomModeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto shape = Theme::SurfaceShape::roundedRect(cornerRadius);
    const QRectF face(rect());
    // The plate's alpha scales with the progress: at 0.5 the fill shows at half its own alpha.
    if (const double p = activeProgress(); p > 0) {
        QColor fill = SystemColor::quaternaryFill().resolve(this);
        fill.setAlphaF(float(fill.alphaF() * p));
        painter.fillPath(shape.path(face), fill);
    }
    // The ink follows the state at once, while only the plate fades.
    const QColor ink = (state_.active ? Theme::primary() : panelSecondary()).resolve(this);
    const double middle = height() / 2.0;
    const double side = glyphSide();
    // left and right close in as each part is placed; the name gets whatever lies between them.
    double left = horizontalPadding;
    double right = width() - horizontalPadding;

    // The glyph is centred inside the fixed symbol frame, so names line up whatever the glyph's
    // size.
    Symbols::drawSymbol(painter, state_.symbol, QRectF(left + (symbolFrame - side) / 2, middle - side / 2, side, side),
                        ink, 0, QFont::Medium);
    left += symbolFrame + spacing;

    // From the trailing end: the checkmark, the percent, the temperature.
    if (state_.active) {
        Symbols::drawSymbol(painter, "checkmark", QRectF(right - side, middle - side / 2, side, side), ink, 0,
                            QFont::Medium);
        right -= side + spacing;
    }
    const QFontMetricsF detail(Theme::controlDetail());
    painter.setFont(Theme::controlDetail());
    const double percentWidth = detail.horizontalAdvance(state_.percentText);
    painter.setPen(panelSecondary().resolve(this));
    // The extra pixel keeps a fractional text width from clipping the last glyph.
    painter.drawText(QRectF(right - percentWidth, 0, percentWidth + 1, height()), Qt::AlignRight | Qt::AlignVCenter,
                     state_.percentText);
    right -= percentWidth + spacing;
    const double temperatureWidth = detail.horizontalAdvance(state_.temperatureText);
    // A hot reading takes its heat colour, held to the ground constants; below the threshold it
    // uses the panel's secondary colour.
    const QColor temperatureInk = state_.thermalCelsius
                                      ? Theme::thermalTextColor(*state_.thermalCelsius, dimmestLightGround, palestDarkGround).resolve(this)
                                      : panelSecondary().resolve(this);
    painter.setPen(temperatureInk);
    painter.drawText(QRectF(right - temperatureWidth, 0, temperatureWidth + 1, height()),
                     Qt::AlignRight | Qt::AlignVCenter, state_.temperatureText);
    right -= temperatureWidth + spacing;  // at least 8 points before the figures

    const QFontMetricsF nameMetrics(Theme::controlLabel());
    painter.setFont(Theme::controlLabel());
    painter.setPen(ink);
    // The name's room never goes below zero; a narrow row elides it to nothing rather than
    // overlapping the figures.
    const double room = std::max(0.0, right - left);
    painter.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(oneLine(state_.name), Qt::ElideRight, room));
}

// ---- the section -----------------------------------------------------------------------

PanelCustomModeRows::PanelCustomModeRows(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), refresh_(this, [this] { reload(); }) {
    // The panel's backdrop shows through the section.
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(makePanelCaption(QStringLiteral("Custom Modes"), this));

    scroll_ = makePageScrollArea(this);
    // The height is fixed by reload from the number of modes, not by the rows' own hints.
    scroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Rows are created by this factory only for the indices in sight, and are reused through bind
    // as the list scrolls.
    list_ = new LazyRows(
        [this](QWidget* parent) {
            auto* row = new PanelCustomModeRow(parent);
            // The row shows another mode as the list scrolls: its id is read at the click.
            connect(row, &QAbstractButton::clicked, this, [this, row] { tapped(row->state().id); });
            return row;
        },
        [this](QWidget* row, std::size_t index) { bind(*static_cast<PanelCustomModeRow*>(row), index); },
        rowSpacing);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget fills it; the backdrop shows through
    list_->watch(scroll_);
    column->addWidget(scroll_);

    // Only a change to the mode list sets modesChanged_; every other source only rebinds the rows
    // in sight.
    engine_.customModes.onChange(this, [this] {
        modesChanged_ = true;
        refresh_.schedule();
    });
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.activeCustomModeID.onChange(this, schedule);
    engine_.useFahrenheit.onChange(this, schedule);
    engine_.preciseTemperatures.onChange(this, schedule);
    engine_.deviceSensors.onChange(this, schedule);
    engine_.availableSensors.onChange(this, schedule);
    // modesChanged_ starts true, so this first reload builds the key list.
    reload();
}

std::vector<PanelCustomModeRow*> PanelCustomModeRows::rows() const {
    std::vector<PanelCustomModeRow*> shown;
    for (QWidget* row : list_->rows()) shown.push_back(static_cast<PanelCustomModeRow*>(row));
    return shown;
}

PanelCustomModeRow* PanelCustomModeRows::row(const Uuid& id) const {
    // LazyRows is keyed by the id's string, the same keys reload gives it.
    return static_cast<PanelCustomModeRow*>(list_->row(id.toString()));
}

void PanelCustomModeRows::scrollTo(const Uuid& id) {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    // An id that is not listed leaves the scroll position unchanged.
    if (found != ids_.end()) list_->scrollTo(static_cast<std::size_t>(found - ids_.begin()));
}

void PanelCustomModeRows::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show scrolls; later shows keep the user's position.
    if (revealedActive_) return;
    revealedActive_ = true;
    // Once laid out: the active mode's row, wherever it stands in the list, is in sight.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (const std::optional<Uuid> active = engine_.activeCustomModeID()) scrollTo(*active);
        },
        Qt::QueuedConnection);
}

void PanelCustomModeRows::tapped(const Uuid& id) {
    // Read afresh: the mode may have been engaged or released elsewhere meanwhile.
    if (engine_.activeCustomModeID() == id) {
        // Clicking the mode that is already active releases it to FanProfile::appleAuto().
        engine_.selectProfile(FanProfile::appleAuto());
    } else {
        engine_.selectCustomMode(id);
    }
}

void PanelCustomModeRows::bind(PanelCustomModeRow& row, std::size_t index) {
    const std::vector<CustomMode>& modes = engine_.customModes();
    // An index beyond positions_ maps to modes.size(), so the test below fails before ids_[index]
    // is read.
    const std::size_t position = index < positions_.size() ? positions_[index] : modes.size();
    // The id check catches a list reordered or shortened since the last reload.
    if (position >= modes.size() || modes[position].id() != ids_[index]) {
        // The list changed and is not re-read yet: the next refresh binds the row.
        refresh_.schedule();
        return;
    }
    const CustomMode& mode = modes[position];
    // The temperature is the one for the sensor ModeRowPresenter shows for this mode.
    row.apply(PanelCustomModeRow::present(mode, engine_.temperature(ModeRowPresenter::shownSensor(mode)),
                                          engine_.activeCustomModeID(), engine_.useFahrenheit(),
                                          engine_.preciseTemperatures()));
}

void PanelCustomModeRows::reload() {
    if (!modesChanged_) {
        // Readings or the active mode: only the rows in sight show them.
        list_->rebind();
        return;
    }
    modesChanged_ = false;
    const std::vector<CustomMode>& modes = engine_.customModes();
    std::vector<Uuid> ids;
    std::vector<std::size_t> positions;
    std::vector<std::string> keys;
    std::set<Uuid> seen;
    ids.reserve(modes.size());
    positions.reserve(modes.size());
    keys.reserve(modes.size());
    // Duplicates are dropped and each kept id remembers its engine position. For example, ids A,
    // B, A give ids_ [A, B] and positions_ [0, 1].
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (!seen.insert(modes[i].id()).second) continue;  // a repeated id shows once, where it first stands
        ids.push_back(modes[i].id());
        positions.push_back(i);
        keys.push_back(modes[i].id().toString());
    }
    ids_ = std::move(ids);
    positions_ = std::move(positions);
    list_->setKeys(std::move(keys));
    // As tall as its rows, up to `shownRows` of them; beyond that the list scrolls.
    const int height = list_->heightFor(std::min<std::size_t>(ids_.size(), shownRows));
    // The height is set only when it differs, which avoids a needless relayout on every reload.
    if (scroll_->height() != height || scroll_->minimumHeight() != height) scroll_->setFixedHeight(height);
    // With no modes the whole section, caption included, is hidden.
    setVisible(!ids_.empty());
}

}  // namespace brevanto
