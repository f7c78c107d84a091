#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/PrimaryAction.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/SheetBackdrop.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WheelGuard.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/WrappedLabel.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// One symbol the mode can take: a 32-point rounded square, filled faintly,
// or with the accent and an accent border while chosen.
class SymbolSwatch final : public AccessibleButton {
public:
    SymbolSwatch(std::string symbol, QWidget* parent) : AccessibleButton(parent), symbol_(std::move(symbol)) {
        FocusRing::of(this)->setOutline([this] {
            const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(7);
            const QRectF face(rect());
            if (!accessibleSelected().value_or(false)) return FocusRing::inside(face, shape);
            // Just inside the accent selection ring, standing apart from it.
            return FocusRing::Outline{shape.insetPath(face, 1 + FocusRing::width), Theme::accent()};
        });
        setFixedSize(ModeEditorSheet::swatchSide, ModeEditorSheet::swatchSide);
        setAccessibleSelected(false);
        setCursor(Qt::PointingHandCursor);
    }
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = accessibleSelected().value_or(false);
        const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(7);
        const QRectF face(rect());
        const QColor accent = Theme::accent();
        // The accent at 16 % when chosen, else the secondary colour at 8 %.
        QColor fill = selected ? accent : SystemColor::secondary().resolve(this);
        fill.setAlphaF(selected ? 0.16f : fill.alphaF() * 0.08f);
        painter.fillPath(shape.path(face), fill);
        if (selected) {
            painter.setPen(QPen(accent, 2));
            painter.drawPath(shape.insetPath(face, 1));
        }
        const double glyph = Theme::controlLabelStrong().pixelSize() + 4;
        const QRectF box(face.center().x() - glyph / 2, face.center().y() - glyph / 2, glyph, glyph);
        Symbols::drawSymbol(painter, symbol_, box, selected ? accent : SystemColor::secondary().resolve(this), 0,
                            QFont::DemiBold);
    }

private:
    std::string symbol_;
};

// The speed as whole percent, rolling to each new value.
class PercentReadout final : public QWidget {
public:
    static constexpr int framesPerSecond = 60;

    explicit PercentReadout(QWidget* parent)
        : QWidget(parent),
          ticker_(
              framesPerSecond, [this] { return readout_.isAnimating(Theme::animationNow()); },
              [this] { update(); }, this) {
        setFont(Theme::monospacedDigits(Theme::captionRole()));
        setAttribute(Qt::WA_NoSystemBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
                qOverload<>(&QWidget::update));
    }

    void setValue(double value, const QString& text) {
        if (text == readout_.text() && value == readout_.value()) return;
        readout_.setValue(value, text, Theme::animationNow(), Theme::reduceMotion());
        setAccessibleName(text);
        ticker_.start();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {int(std::ceil(Theme::textAdvance(QStringLiteral("100%"), font()))) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(Theme::primary().resolve(this));
        readout_.paint(painter, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, Theme::animationNow());
    }

private:
    Theme::NumericReadout readout_;
    Theme::FrameTicker ticker_;
};

// The sheet's scroll bar, floating over the trailing margin beside the form
// rather than taking its width from the viewport, so the centred form keeps
// its place when a bar comes or goes. The scroll area's own bar stays hidden
// and keeps the range, the page and the position (wheel, keys and focus
// scroll through it); this one shows them and moves them both ways.
class FloatingScrollBar final : public QScrollBar {
public:
    explicit FloatingScrollBar(QScrollArea* area)
        : QScrollBar(Qt::Vertical, area), area_(area), viewport_(area->viewport()) {
        QScrollBar* inner = area->verticalScrollBar();
        setStyleSheet(inner->styleSheet());
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(inner, &QAbstractSlider::rangeChanged, this, [this] { follow(); });
        connect(inner, &QAbstractSlider::valueChanged, this, &QAbstractSlider::setValue);
        connect(this, &QAbstractSlider::valueChanged, inner, &QAbstractSlider::setValue);
        // The viewport's height is the page, and its size places the bar.
        viewport_->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Resize) follow();
        return QScrollBar::eventFilter(watched, event);
    }

private:
    void follow() {
        const QScrollBar* inner = area_->verticalScrollBar();
        setRange(inner->minimum(), inner->maximum());
        setPageStep(viewport_->height());
        setSingleStep(inner->singleStep());
        setValue(inner->value());
        const int side = sizeHint().width();
        const QRect trailing(area_->width() - side, 0, side, area_->height());
        setGeometry(QStyle::visualRect(layoutDirection(), area_->rect(), trailing));
        setVisible(maximum() > minimum());
        raise();
    }

    QScrollArea* area_;
    QWidget* viewport_;
};

// The row of Cancel and Save below the form: transparent over the sheet's
// backdrop, with a hairline along its top edge while the form above scrolls.
class ButtonBar final : public QWidget {
public:
    explicit ButtonBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

    void setEdgeShown(bool shown) {
        if (shown == edgeShown_) return;
        edgeShown_ = shown;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!edgeShown_) return;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), Theme::hairline().resolve(this));
    }

private:
    bool edgeShown_ = false;
};

// The sheet's captions, notes and Cancel lie on its backdrop with no glass
// under them: secondary, in the firmer shade that reads there.
ThemedLabel* caption(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, Theme::captionRole(), Theme::secondaryOnBackdrop(), parent);
}

WrappedLabel* note(const QString& text, QWidget* parent) {
    return new WrappedLabel(text, Theme::captionSmall(), Theme::secondaryOnBackdrop(), ModeEditorSheet::columnWidth,
                            parent);
}

QWidget* column(QWidget* parent, int width) {
    auto* w = new QWidget(parent);
    w->setFixedWidth(width);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return w;
}

// Shows `items` with `current` chosen; the items are replaced only when they
// differ, so an open menu stays as it is while readings come in. A sensor
// not listed today is dimmed, in the shade of the appearance now: written on
// the picker's face, it lies over the sheet's backdrop.
void showItems(ThemedComboBox* picker, const std::vector<ModeSensorPickerItem>& items, int current) {
    const QSignalBlocker blocker(picker);
    bool same = picker->count() == int(items.size());
    for (int i = 0; same && i < picker->count(); ++i) {
        same = picker->itemText(i) == items[std::size_t(i)].label &&
               picker->itemData(i).toString().toStdString() == items[std::size_t(i)].optionID;
    }
    if (!same) {
        picker->clear();
        for (const ModeSensorPickerItem& item : items) picker->addItem(item.label, QString::fromStdString(item.optionID));
    }
    const QColor dimmed = Theme::secondaryOnBackdrop().resolve(picker);
    for (int i = 0; i < picker->count(); ++i) {
        if (!items[std::size_t(i)].available && picker->itemData(i, Qt::ForegroundRole).value<QColor>() != dimmed) {
            picker->setItemData(i, dimmed, Qt::ForegroundRole);
        }
    }
    picker->setCurrentIndex(current);
}

}  // namespace

ModeEditorSheet::ModeEditorSheet(BrevantoEngine& engine, const std::optional<CustomMode>& seed, OnSave onSave,
                                 QWidget* parent)
    : QDialog(parent), engine_(engine), onSave_(std::move(onSave)), draft_(ModeEditorDraft::seeded(seed)) {
    // The form sets the sheet's size (followForm); the user does not.
    setFixedSize(sheetWidth, maximumHeight);
    // The sheet's tint: the accent marks focus and selection in its controls.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Theme::accent());
    setPalette(tinted);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A sheet is a window of its own: it takes the engine's backdrop scene and frost itself.
    followEngineEnvironment(this, engine_);
    background_ = new SheetBackdrop();
    outer->addWidget(background_);
    auto* inner = new QVBoxLayout(background_);
    inner->setContentsMargins(0, 0, 0, 0);
    scroll_ = makePageScrollArea(background_);
    content_ = buildContent();
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget fills it; the backdrop shows through
    inner->setSpacing(0);
    inner->addWidget(scroll_, 1);
    buttonBar_ = buildButtonBar();
    inner->addWidget(buttonBar_);
    // A hairline marks where the form goes on under the buttons, while it
    // scrolls. Drawn by the row itself, it takes no room of the form's.
    connect(scroll_->verticalScrollBar(), &QAbstractSlider::rangeChanged, buttonBar_, [this](int minimum, int maximum) {
        static_cast<ButtonBar*>(buttonBar_)->setEdgeShown(maximum > minimum);
    });
    scrollBar_ = new FloatingScrollBar(scroll_);
    // The sheet follows the form whenever its layout settles on new sizes.
    content_->installEventFilter(this);

    engine_.deviceSensorsDisplay.onChange(this, [this] { refreshLater_.schedule(); });
    // The dimmed entries take the new appearance's shade.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            [this] { refreshLater_.schedule(); });
    refresh();
    fitHeight();
    name_->setFocus(Qt::OtherFocusReason);
}

QWidget* ModeEditorSheet::section(const QString& captionText, QWidget* body, const QString& noteText,
                                  ThemedLabel** noteLabel) {
    QWidget* box = column(content_, columnWidth);
    ThemedLabel* title = caption(captionText, box);
    // The caption names the control for assistive technologies too.
    title->setBuddy(body);
    box->layout()->addWidget(title);
    body->setParent(box);
    box->layout()->addWidget(body);
    if (!noteText.isEmpty()) {
        ThemedLabel* label = note(noteText, box);
        box->layout()->addWidget(label);
        if (noteLabel) *noteLabel = label;
    }
    return box;
}

QWidget* ModeEditorSheet::buildContent() {
    content_ = new QWidget();
    auto* layout = new QVBoxLayout(content_);
    // The buttons below the form take the other half of the spacing.
    layout->setContentsMargins(padding, padding, padding, spacing / 2);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    title_ = new ThemedLabel(QString(), Theme::dialogTitle(), Theme::primary(), content_);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);

    name_ = new ThemedTextField(content_);
    name_->setPlaceholderText(ModeEditorPresenter::namePlaceholder);
    name_->setAccessibleName(ModeEditorPresenter::namePlaceholder);
    name_->setFixedWidth(columnWidth);
    layout->addWidget(name_, 0, Qt::AlignHCenter);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        draft_.name = text;
        refresh();
    });

    // Symbol grid: four flexible columns, eight apart.
    auto* grid = new QWidget();
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(8);
    cells->setVerticalSpacing(8);
    int i = 0;
    for (const std::string& symbol : CustomMode::curatedSymbolNames()) {
        auto* swatch = new SymbolSwatch(symbol, grid);
        cells->addWidget(swatch, i / 4, i % 4, Qt::AlignCenter);
        swatches_.push_back(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, symbol] {
            draft_.symbolName = symbol;
            refresh();
        });
        ++i;
    }
    layout->addWidget(section(ModeEditorPresenter::symbolCaption, grid, QString()), 0, Qt::AlignHCenter);

    // Speed: the style, the value with its word, the slider and what it means.
    auto* speed = new QWidget();
    auto* speedColumn = new QVBoxLayout(speed);
    speedColumn->setContentsMargins(0, 0, 0, 0);
    speedColumn->setSpacing(8);
    style_ = new SegmentedPicker(ModeEditorPresenter::speedStyleLabel,
                                 {ModeEditorPresenter::minimumSegment, ModeEditorPresenter::fixedSegment}, speed);
    style_->setUnchosenInk(Theme::secondaryOnBackdrop());
    speedColumn->addWidget(style_);
    connect(style_, &SegmentedPicker::activated, this, [this](int index) {
        draft_.isFixedSpeed = index == 1;
        refresh();
    });
    auto* valueRow = new QHBoxLayout();
    valueRow->setContentsMargins(0, 0, 0, 0);
    speedWord_ = caption(QString(), speed);
    percent_ = new PercentReadout(speed);
    valueRow->addWidget(speedWord_);
    valueRow->addStretch(1);
    valueRow->addWidget(percent_);
    speedColumn->addLayout(valueRow);
    // One slider per style, so each is named for what it sets; the other is hidden.
    minimumSlider_ = new CCSliderTrack("fan.fill", std::nullopt, QStringLiteral("Minimum speed"), {}, speed);
    fixedSlider_ = new CCSliderTrack("fan.fill", std::nullopt, QStringLiteral("Fixed speed"), {}, speed);
    for (CCSliderTrack* slider : {minimumSlider_, fixedSlider_}) {
        speedColumn->addWidget(slider);
        connect(slider, &CCSliderTrack::valueEdited, this, [this](double value) {
            draft_.percentage = value;
            refresh();
        });
    }
    WrappedLabel* speedNote = note(QString(), speed);
    // As tall in either style, so switching moves nothing below it, Cancel and Save included.
    speedNote->holdHeightOf({ModeEditorPresenter::minimumSpeedNote, ModeEditorPresenter::fixedSpeedNote});
    speedCaption_ = speedNote;
    speedColumn->addWidget(speedCaption_);
    layout->addWidget(section(ModeEditorPresenter::speedCaption, speed, QString()), 0, Qt::AlignHCenter);

    // The two sensors: the user's pick is written (also a pick of the item shown).
    using Pick = void (*)(ModeEditorDraft&, std::string_view, std::span<const DeviceSensorReading>);
    const auto sensorPicker = [&](ThemedComboBox*& picker, const QString& captionText, const QString& noteText, Pick pick) {
        picker = new ThemedComboBox();
        picker->setAccessibleName(captionText);
        WheelGuard::install(picker);
        connect(picker, &QComboBox::activated, this, [this, box = picker, pick](int index) {
            pick(draft_, box->itemData(index).toString().toStdString(), engine_.deviceSensorsDisplay());
            refresh();
        });
        QWidget* box = section(captionText, picker, noteText);
        // A pop-up button: as wide as its longest entry, at the column's
        // leading edge, cut only past the column's width.
        box->layout()->setAlignment(picker, Qt::AlignLeft);
        layout->addWidget(box, 0, Qt::AlignHCenter);
    };
    sensorPicker(trigger_, ModeEditorPresenter::triggerCaption, ModeEditorPresenter::triggerNote,
                 &ModeEditorPresenter::pickTrigger);
    sensorPicker(display_, ModeEditorPresenter::displayCaption, ModeEditorPresenter::displayNote,
                 &ModeEditorPresenter::pickDisplay);

    // The main-readout check box; its text wraps, and a click on it toggles too.
    readout_ = new ThemedCheckBox(ModeEditorPresenter::mainReadoutToggle, content_);
    readout_->setAccessibleName(ModeEditorPresenter::mainReadoutToggle);
    readout_->setWrapWidth(columnWidth);
    readout_->setFixedWidth(columnWidth);
    connect(readout_, &QCheckBox::clicked, this, [this](bool on) {
        draft_.drivesMainReadout = on;
        refresh();
    });
    layout->addWidget(readout_, 0, Qt::AlignHCenter);

    // Room left over (a caption that became shorter) stays below the form.
    layout->addStretch(1);
    return content_;
}

QWidget* ModeEditorSheet::buildButtonBar() {
    // Below the scrolled form, never scrolled with it: Cancel, then Save
    // (Return) at the trailing end, in the form's column. Half the form's
    // spacing above them and half below the form add up to the form's own
    // spacing when nothing scrolls.
    auto* bar = new ButtonBar(background_);
    auto* centred = new QHBoxLayout(bar);
    centred->setContentsMargins(0, spacing - spacing / 2, 0, padding);
    auto* buttons = new QWidget(bar);
    buttons->setFixedWidth(columnWidth);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(12);
    cancel_ = new PlainTextButton(ModeEditorPresenter::cancelButton, Theme::rowLabel(), Theme::secondaryOnBackdrop(),
                                  buttons);
    save_ = new CCActionButton(ModeEditorPresenter::saveButton, true, buttons);
    save_->setDefault(true);
    save_->setAutoDefault(false);
    buttonRow->addWidget(cancel_, 0, Qt::AlignVCenter);
    buttonRow->addStretch(1);
    buttonRow->addWidget(save_, 0, Qt::AlignVCenter);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(save_, &QAbstractButton::clicked, this, &ModeEditorSheet::save);
    // Return saves from whichever control has the focus (the name field, a
    // picker, a swatch), as the setup's Return presses its primary button;
    // nothing while Save is disabled. On a focused button (Cancel) Return
    // presses that button, as Space does.
    PrimaryAction::install(*this, *save_);
    centred->addWidget(buttons, 0, Qt::AlignHCenter);
    return bar;
}

CCSliderTrack* ModeEditorSheet::speedSlider() const { return draft_.isFixedSpeed ? fixedSlider_ : minimumSlider_; }

void ModeEditorSheet::save() {
    if (!draft_.canSave()) return;
    if (onSave_) onSave_(draft_.finished());
    accept();
}

void ModeEditorSheet::refresh() {
    state_ = ModeEditorPresenter::present(draft_, engine_.deviceSensorsDisplay());
    const ModeEditorState& s = state_;
    setWindowTitle(s.title);
    title_->setText(s.title);
    {
        const QSignalBlocker blocker(name_);
        if (name_->text() != draft_.name) name_->setText(draft_.name);
    }
    for (std::size_t i = 0; i < swatches_.size() && i < s.swatches.size(); ++i) {
        AccessibleButton* swatch = swatches_[i];
        swatch->setAccessibleSelected(s.swatches[i].selected);
        swatch->setAccessibleLabel(s.swatches[i].accessibleName);
        swatch->setToolTip(s.swatches[i].toolTip);
    }
    {
        const QSignalBlocker blocker(style_);
        style_->setCurrentIndex(s.speedStyleIndex, shown_);
    }
    speedWord_->setText(s.speedWord);
    static_cast<PercentReadout*>(percent_)->setValue(draft_.percentage, s.percentText);
    for (CCSliderTrack* slider : {minimumSlider_, fixedSlider_}) {
        const QSignalBlocker blocker(slider);
        slider->setValue(draft_.percentage);
        slider->setVisible(slider == speedSlider());
    }
    speedCaption_->setText(s.speedCaption);
    showItems(trigger_, s.triggerItems, s.triggerIndex);
    showItems(display_, s.displayItems, s.displayIndex);
    {
        const QSignalBlocker blocker(readout_);
        readout_->setChecked(draft_.drivesMainReadout);
    }
    save_->setEnabled(s.saveEnabled);
    shown_ = true;
}

void ModeEditorSheet::fitHeight() {
    // Measured with the style's own sizes of its controls and the texts just
    // set: each layout forgets the sizes it kept from before.
    ensurePolished();
    for (QLayout* layout : content_->findChildren<QLayout*>()) layout->invalidate();
    followForm();
}

void ModeEditorSheet::followForm() {
    const QSize fitting = sizeHint();
    if (minimumSize() != fitting || maximumSize() != fitting) setFixedSize(fitting);
}

bool ModeEditorSheet::eventFilter(QObject* watched, QEvent* event) {
    // The form's layout has just been laid out anew (a caption rewrapped, a
    // picker widened): the sheet takes the form's new height, up to its cap;
    // so it does when its window is resized under it.
    if (isVisible() && ((watched == content_ && event->type() == QEvent::LayoutRequest) ||
                        (watched == owner_ && event->type() == QEvent::Resize))) {
        followForm();
    }
    return QDialog::eventFilter(watched, event);
}

QSize ModeEditorSheet::sizeHint() const {
    // The form's height at the sheet's width, and never less than the least
    // height its layout allows (below that the scroll area would show a bar),
    // with the buttons beneath it.
    const QLayout* layout = content_->layout();
    const int form = layout->hasHeightForWidth() ? layout->totalHeightForWidth(sheetWidth)
                                                 : layout->totalSizeHint().height();
    const int height = std::max(form, layout->totalMinimumSize().height()) + buttonBar_->sizeHint().height();
    return {sheetWidth, std::min(height, heightCap())};
}

int ModeEditorSheet::heightCap() const {
    // At most the cap, and no taller than the screen leaves room for (with
    // the window manager's title bar): as the user cannot resize the sheet,
    // a small screen scrolls the form instead.
    int cap = maximumHeight;
    if (const QScreen* on = screen()) cap = std::min(cap, on->availableGeometry().height() - screenMargin);
    // Nor taller than its window's own area with the sheet's title bar and
    // borders (as the window's): over that area, it leaves the window's
    // title bar in sight.
    if (const QWidget* owner = ownerWindow()) cap = std::min(cap, owner->height() - frameHeightOf(*owner));
    // Never below the buttons and a little of the form.
    return std::max(cap, buttonBar_->sizeHint().height() + minimumFormHeight);
}

QWidget* ModeEditorSheet::ownerWindow() const {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    return owner != this ? owner : nullptr;
}

int ModeEditorSheet::titleBarOf(const QWidget& window) {
    return std::max(0, window.geometry().top() - window.frameGeometry().top());
}

int ModeEditorSheet::frameHeightOf(const QWidget& window) {
    return std::max(0, window.frameGeometry().height() - window.height());
}

void ModeEditorSheet::placeOverOwner() {
    // Before the sheet is mapped: centred on its window's own area, its
    // frame (a title bar and borders as the window's) inside that area, so
    // that it never covers the window's title bar; and on the screen.
    const QWidget* owner = ownerWindow();
    if (owner == nullptr || !owner->isVisible()) return;
    const QRect area = owner->geometry();
    const int titleBar = titleBarOf(*owner);
    QRect frame(QPoint(), QSize(width(), height() + frameHeightOf(*owner)));
    frame.moveCenter(area.center());
    frame.moveTop(std::max(frame.top(), area.top()));
    if (const QScreen* on = owner->screen()) {
        const QRect available = on->availableGeometry();
        const QPoint last(std::max(available.left(), available.right() + 1 - frame.width()),
                          std::max(available.top(), available.bottom() + 1 - frame.height()));
        frame.moveTo(std::clamp(frame.left(), available.left(), last.x()),
                     std::clamp(frame.top(), available.top(), last.y()));
    }
    // The sheet's own area, below its title bar: the frame's size is not
    // known before the window manager has framed the sheet.
    setGeometry(QRect(frame.topLeft() + QPoint(0, titleBar), size()));
}

void ModeEditorSheet::showEvent(QShowEvent* event) {
    // Once shown its controls have their final sizes: the sheet fits the form
    // as it is drawn, not as it was measured before.
    if (!event->spontaneous()) {
        QWidget* owner = ownerWindow();
        if (owner != owner_) {
            if (owner_) owner_->removeEventFilter(this);
            owner_ = owner;
            if (owner_) owner_->installEventFilter(this);
        }
        fitHeight();
        placeOverOwner();
    }
    QDialog::showEvent(event);
}

}  // namespace brevanto
