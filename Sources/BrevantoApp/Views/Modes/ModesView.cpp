#include "BrevantoApp/Views/Modes/ModesView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/OwnedDialog.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Modes/SymbolView.h"
#include "BrevantoApp/Views/Modes/WrappedLabel.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// A template's starter card: its symbol chip, its name and its speed, on a
// faint rounded square.
class StarterButton final : public AccessibleButton {
public:
    static constexpr int padding = 10;
    static constexpr double cornerRadius = 7;

    StarterButton(const ModeStarterState& starter, QWidget* parent) : AccessibleButton(parent) {
        setFocusRingShape(Theme::SurfaceShape::roundedRect(cornerRadius));
        setAccessibleName(starter.accessibleName);
        setAccessibleDescription(starter.accessibleHint);
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(ModesView::starterMinimumWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(padding, padding, padding, padding);
        column->setSpacing(6);
        chip_ = new SensorIconChip(starter.symbolName, ModeColors::accent(), this);
        chip_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* name = new ThemedLabel(starter.name, Theme::captionRole(), Theme::primary(), this);
        auto* speed = new ThemedLabel(starter.speedText, Theme::captionSmall(), SystemColor::secondary(), this);
        for (QLabel* label : {name, speed}) {
            // Only drawn, in their own colours (not the button's text colour).
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setForegroundRole(QPalette::WindowText);
            label->setAlignment(Qt::AlignHCenter);
        }
        column->addWidget(chip_, 0, Qt::AlignHCenter);
        column->addWidget(name, 0, Qt::AlignHCenter);
        column->addWidget(speed, 0, Qt::AlignHCenter);
        CCPressStyle::install(this);
    }

    void followAccent() { chip_->setTint(ModeColors::accent()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(cornerRadius);
        painter.fillPath(shape.path(QRectF(rect())), SystemColor::quaternaryFill().resolve(this));
    }

private:
    SensorIconChip* chip_;
};

}  // namespace

ModesView::ModesView(BrevantoEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    setWindowTitle(ModesViewPresenter::title);
    setAttribute(Qt::WA_NoSystemBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = makePageScrollArea(this);
    outer->addWidget(scroll_);

    auto* holder = new QWidget();
    // In a wide window the plate stays at the main window's page width,
    // centred, while the scroll bar runs along the window's edge.
    holder->setMaximumWidth(maximumWidth);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(outerPadding, outerPadding, outerPadding, outerPadding);
    holderLayout->setSpacing(0);
    plate_ = new Theme::ContentPlate(plateCornerRadius, holder);
    holderLayout->addWidget(plate_);
    holderLayout->addStretch(1);

    auto* column = new QVBoxLayout(plate_);
    column->setContentsMargins(platePadding, platePadding, platePadding, platePadding);
    column->setSpacing(columnSpacing);

    // Header: the title, then the add button at the trailing end.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    title_ = new ThemedLabel(ModesViewPresenter::title, Theme::panelTitle(), Theme::primary(), plate_);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    add_ = new SymbolButton("plus", Theme::controlLabelStrong(), true, plate_);
    add_->setAccessibleName(ModesViewPresenter::addAccessibleName);
    add_->setToolTip(ModesViewPresenter::addToolTip.toHtmlEscaped());
    CCPressStyle::install(add_);
    header->addWidget(add_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    connect(add_, &QAbstractButton::clicked, this, [this] { presentEditor(std::nullopt, add_); });

    notice_ = new ThemedLabel(ModesViewPresenter::fanlessNotice, Theme::rowLabel(), SystemColor::secondary(), plate_);
    column->addWidget(notice_);

    // A divider's height between two rows, never after the last.
    list_ = new LazyRows([this](QWidget* parent) { return makeRow(parent); },
                         [this](QWidget* row, std::size_t index) { bindRow(*static_cast<ModeRow*>(row), index); },
                         1, [](QWidget* parent) { return Theme::insetDivider(parent); }, plate_);
    column->addWidget(list_);

    empty_ = buildEmptyState();
    column->addWidget(empty_);

    scroll_->setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget fills it; the window's backdrop shows through
    list_->watch(scroll_);

    connect(engine_.customModes.signal(), &FieldSignal::changed, this, [this] { modesChanged_ = true; });
    for (const FieldSignal* signal :
         {engine_.customModes.signal(), engine_.activeCustomModeID.signal(), engine_.fans.signal(),
          engine_.availableSensors.signal(), engine_.deviceSensors.signal(), engine_.deviceSensorsDisplay.signal(),
          engine_.useFahrenheit.signal(), engine_.preciseTemperatures.signal(), engine_.accentChoice.signal()}) {
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            [this] { refreshLater_.schedule(); });
    refresh();
}

ModesView::~ModesView() = default;

ModeEditorSheet* ModesView::editor() const { return editor_; }

ConfirmationSheet* ModesView::deleteConfirmation() const { return deleteConfirmation_; }

QWidget* ModesView::buildEmptyState() {
    auto* box = new QWidget(plate_);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(emptyStateSpacing);
    column->addWidget(new SymbolView("square.grid.2x2.fill", 26, SystemColor::secondary(), box), 0, Qt::AlignHCenter);
    auto* heading = new ThemedLabel(ModesViewPresenter::emptyTitle, Theme::stateSubtitle(), Theme::primary(), box);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    // As wide as there is room for, up to 360, in the middle.
    auto* body = new WrappedLabel(ModesViewPresenter::emptyBody, Theme::captionRole(), SystemColor::secondary(),
                                  emptyBodyWidth, box);
    body->setAlignment(Qt::AlignHCenter);
    auto* bodyRow = new QHBoxLayout();
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->addStretch(1);
    bodyRow->addWidget(body, 1000);
    bodyRow->addStretch(1);
    column->addLayout(bodyRow);

    auto* starters = new QHBoxLayout();
    starters->setContentsMargins(0, 0, 0, 0);
    starters->setSpacing(10);
    starters->addStretch(1);
    for (const CustomMode& modeTemplate : CustomMode::templates()) {
        auto* starter = new StarterButton(ModesViewPresenter::starter(modeTemplate), box);
        starters->addWidget(starter, 0, Qt::AlignVCenter);
        starters_.push_back(starter);
        // Each click adds one more mode from the template, under a new id; it
        // is not engaged. The starters go with the empty state: the focus on
        // one of its controls goes to the new mode's row, as after a save.
        connect(starter, &QAbstractButton::clicked, this, [this, &modeTemplate] {
            const CustomMode mode = ModesViewPresenter::modeFromTemplate(modeTemplate);
            if (const QWidget* focus = window()->focusWidget(); focus && empty_->isAncestorOf(focus)) {
                listFocus_ = ListFocus{mode.id()};
            }
            engine_.addCustomMode(mode);
            refreshLater_.schedule();
        });
    }
    starters->addStretch(1);
    column->addLayout(starters);

    newMode_ = new PlainTextButton(ModesViewPresenter::newModeButton, Theme::captionRole(), SystemColor::secondary(),
                                   box);
    column->addWidget(newMode_, 0, Qt::AlignHCenter);
    connect(newMode_, &QAbstractButton::clicked, this, [this] { presentEditor(std::nullopt, newMode_); });
    return box;
}

ModeRow* ModesView::makeRow(QWidget* parent) {
    auto* row = new ModeRow(parent);
    // The row's mode is looked up when it is clicked: the row is updated in
    // place and shows another mode as the list scrolls, so its id is the one it shows now.
    connect(row, &ModeRow::engageRequested, this, [this, row] { engine_.selectCustomMode(row->modeID()); });
    connect(row, &ModeRow::editRequested, this, [this, row] {
        if (const CustomMode* mode = findMode(row->modeID())) presentEditor(*mode, row->editButton());
    });
    connect(row, &ModeRow::deleteRequested, this, [this, row] {
        if (const CustomMode* mode = findMode(row->modeID())) askToDelete(*mode, row->deleteButton());
    });
    return row;
}

void ModesView::bindRow(ModeRow& row, std::size_t index) {
    const std::vector<CustomMode>& modes = engine_.customModes();
    if (index >= modes.size()) {
        // The list shrank and is not re-read yet: the next refresh binds the row.
        refreshLater_.schedule();
        return;
    }
    const bool hasFans = !engine_.fans().empty();
    const CustomMode& mode = modes[index];
    row.apply(ModeRowPresenter::present({
        .mode = mode,
        .isActive = CustomModesRowLogic::isActive(mode, engine_.activeCustomModeID()),
        .canEngage = hasFans,
        .inertReason = ModesViewPresenter::inertReason(hasFans),
        .temperature = [this](const ModeSensor& sensor) { return engine_.temperature(sensor); },
        .deviceSensors = engine_.deviceSensorsDisplay(),
        .fahrenheit = engine_.useFahrenheit(),
        .precise = engine_.preciseTemperatures(),
    }));
}

std::vector<ModeRow*> ModesView::rows() const {
    std::vector<ModeRow*> rows;
    for (QWidget* row : list_->rows()) rows.push_back(static_cast<ModeRow*>(row));
    return rows;
}

std::vector<QWidget*> ModesView::dividers() const { return list_->dividers(); }

void ModesView::scrollToRow(std::size_t index) { list_->scrollTo(index); }

const CustomMode* ModesView::findMode(const Uuid& id) const {
    const std::vector<CustomMode>& modes = engine_.customModes();
    const auto found = std::find_if(modes.begin(), modes.end(), [&](const CustomMode& m) { return m.id() == id; });
    return found != modes.end() ? &*found : nullptr;
}

void ModesView::refreshIfShown() {
    // Hidden: nothing is drawn, so the page catches up when shown.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    refresh();
}

void ModesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) refresh();
}

void ModesView::refresh() {
    stale_ = false;
    const bool hasFans = !engine_.fans().empty();
    notice_->setVisible(!hasFans);
    if (modesChanged_) {
        modesChanged_ = false;
        // One key per entry: the first of a repeated id is its id, a later one
        // the id with its place, so each entry keeps a row of its own.
        const std::vector<CustomMode>& modes = engine_.customModes();
        std::vector<std::string> keys;
        keys.reserve(modes.size());
        std::unordered_set<Uuid> seen;
        seen.reserve(modes.size());
        for (std::size_t i = 0; i < modes.size(); ++i) {
            std::string key = modes[i].id().toString();
            if (!seen.insert(modes[i].id()).second) key += '#' + std::to_string(i);
            keys.push_back(std::move(key));
        }
        list_->setKeys(std::move(keys));
    } else {
        // Readings, settings or the active mode: only the rows in sight show them.
        list_->rebind();
    }
    const bool empty = list_->count() == 0;
    list_->setVisible(!empty);
    // The focus moves before the empty state goes, so it passes from a
    // starter straight to the new row and never on to the toolbar.
    if (listFocus_) {
        const ListFocus target = *listFocus_;
        listFocus_.reset();
        focusList(target.mode);
    }
    empty_->setVisible(empty);
    for (AccessibleButton* starter : starters_) static_cast<StarterButton*>(starter)->followAccent();
}

void ModesView::focusList(const std::optional<Uuid>& mode) {
    QWidget* target = add_;
    const std::vector<CustomMode>& modes = engine_.customModes();
    const auto found = mode ? std::find_if(modes.begin(), modes.end(), [&](const CustomMode& m) { return m.id() == *mode; })
                            : modes.end();
    if (found != modes.end()) {
        const auto index = std::size_t(found - modes.begin());
        scrollToRow(index);
        if (auto* row = static_cast<ModeRow*>(list_->row(list_->keys()[index]))) {
            // Its first control that acts (without fans a mode cannot be engaged).
            target = row->engageButton()->isEnabled() ? static_cast<QWidget*>(row->engageButton()) : row->editButton();
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

void ModesView::presentEditor(const std::optional<CustomMode>& mode, QWidget* opener) {
    if (editor_) {
        editor_->raise();
        editor_->activateWindow();
        return;
    }
    const ModeEditorTarget target = mode ? ModeEditorTarget::edit(*mode) : ModeEditorTarget::makeNew();
    editorTarget_ = target;
    auto* sheet = new ModeEditorSheet(
        engine_, mode,
        [this, target](const CustomMode& finished) {
            if (target.isNew()) {
                engine_.addCustomMode(finished);
            } else {
                engine_.updateCustomMode(finished);
            }
            listFocus_ = ListFocus{finished.id()};
            refreshLater_.schedule();
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // A sheet is a window of its own: it is handed the appearance the page's window is forced to.
    Theme::EnvironmentValues::setColorScheme(sheet, Theme::EnvironmentValues::colorScheme(this));
    // However it closes, no editor is open any more.
    connect(sheet, &QDialog::finished, this, [this] {
        editorTarget_.reset();
        editor_.clear();
    });
    editor_ = sheet;
    openOwnedDialog(*sheet, nullptr, opener);
}

void ModesView::askToDelete(const CustomMode& mode, QWidget* opener) {
    if (deleteConfirmation_) return;
    pendingDelete_ = mode;
    // The mode's name is shown as the text it is. It opens on Cancel, so
    // Return and Esc keep the mode; Delete, pressed, removes it.
    auto* box = new ConfirmationSheet(ModesViewPresenter::deleteTitle, ModesViewPresenter::deleteMessage(pendingDelete_),
                                      ModesViewPresenter::deleteAction, this);
    // Any way it closes leaves nothing pending.
    connect(box, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted) deletePending();
        pendingDelete_.reset();
        deleteConfirmation_.clear();
    });
    deleteConfirmation_ = box;
    openOwnedDialog(*box, nullptr, opener);
}

void ModesView::deletePending() {
    if (!pendingDelete_) return;
    const Uuid id = pendingDelete_->id();
    pendingDelete_.reset();
    // The row that takes the deleted one's place: the next, else the one before.
    const std::vector<CustomMode>& modes = engine_.customModes();
    const auto found = std::find_if(modes.begin(), modes.end(), [&](const CustomMode& m) { return m.id() == id; });
    ListFocus focus;
    if (found != modes.end() && found + 1 != modes.end()) {
        focus.mode = (found + 1)->id();
    } else if (found != modes.end() && found != modes.begin()) {
        focus.mode = (found - 1)->id();
    }
    listFocus_ = focus;
    engine_.deleteCustomMode(id);
    refreshLater_.schedule();
}

}  // namespace brevanto
