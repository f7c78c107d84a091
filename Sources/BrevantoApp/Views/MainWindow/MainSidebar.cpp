/*
 * Builds the sidebar: a section list kept in step with SelectedSection in both directions, and a
 * footer with a status dot and text, both inside a glass surface that feeds the footer from the
 * engine. A user's selection writes into SelectedSection. Its changed signal calls the list's
 * refresh, which re-applies the stored section with the list's signals blocked so it does not
 * write back. The list has a current index only while it holds the focus, so the focus ring and
 * assistive tools see a focused row only then.
 */
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Each item carries its section's numeric value under this role; the delegate and the selection
// handler read it back.
constexpr int kSectionRole = Qt::UserRole + 1;

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A row: the section's symbol in the accent colour and its title; the current
// row on an accent-tinted rounded plate, a hovered one on a faint wash.
class SectionRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Every row is four row heights wide and one high; with uniform item sizes the list can
        // take one row's hint for all.
        return {SidebarSectionList::rowHeight * 4, SidebarSectionList::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        // With no widget in the option, the app-wide theme decides dark or light.
        const bool dark = view ? Theme::isDark(view) : Theme::isDark();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The plate is inset 8 points left and right and 1 top and bottom; the focus ring in the
        // constructor uses the same inset and 7-point corner, so the two must change together.
        const QRectF row = QRectF(option.rect).adjusted(8, 1, -8, -1);
        const Theme::SurfaceShape shape = Theme::SurfaceShape::roundedRect(7);
        QColor accent = Theme::accent();
        if (option.state.testFlag(QStyle::State_Selected)) {
            QColor plate = accent;
            // The tint is stronger on dark backgrounds so the plate stays visible.
            plate.setAlphaF(dark ? 0.32f : 0.18f);
            painter->fillPath(shape.path(row), plate);
        } else if (option.state.testFlag(QStyle::State_MouseOver)) {
            QColor wash = Theme::primary().resolve(dark);
            wash.setAlphaF(0.06f);
            painter->fillPath(shape.path(row), wash);
        }
        const MainViewSection section(static_cast<MainViewSection::Value>(index.data(kSectionRole).toInt()));
        const double glyph = 17;
        // A 17-point square glyph, 10 points in from the plate's left edge and centred vertically.
        const QRectF symbol(row.left() + 10, row.center().y() - glyph / 2, glyph, glyph);
        Symbols::drawSymbol(*painter, section.symbol(), symbol, Theme::accent());
        painter->setFont(Theme::rowLabel());
        painter->setPen(Theme::primary().resolve(dark));
        // For a 200-point-wide row the plate spans 8 to 192 and the symbol 18 to 35, so the text
        // starts at 44 and is 192 − 35 − 13 = 144 wide, ending at 188, 4 points inside the plate.
        const QRectF text(symbol.right() + 9, row.top(), row.right() - symbol.right() - 13, row.height());
        // Titles longer than that width end in an ellipsis instead of running past the plate.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(Theme::rowLabel()).elidedText(index.data(Qt::DisplayRole).toString(),
                                                                      Qt::ElideRight, int(text.width())));
        painter->restore();
    }
};

}  // namespace

// ---- the list ------------------------------------------------------------------------------------

SidebarSectionList::SidebarSectionList(SelectedSection& selection, QWidget* parent)
    : QListWidget(parent), selection_(selection) {
    // Around the current row's plate.
    FocusRing::install(this, [this] {
        const QModelIndex current = currentIndex();
        // After focusOutEvent clears the current index, the outline is empty and no ring is drawn.
        if (!current.isValid()) return FocusRing::Outline{};
        const QRectF row = QRectF(visualRect(current)).adjusted(8, 1, -8, -1);
        // visualRect is in viewport coordinates; shifting by the viewport's top-left puts the ring
        // in the list's own coordinates.
        return FocusRing::inside(row.translated(viewport()->geometry().topLeft()),
                                 Theme::SurfaceShape::roundedRect(7));
    });
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    useSlimScrollBar(this);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setItemDelegate(new SectionRowDelegate(this));
    setAccessibleName(QStringLiteral("Sections"));
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Rows go in allCases order. refresh and focusInEvent use the section's numeric value as the
    // row number, so that order and the values must match.
    for (const MainViewSection section : MainViewSection::allCases()) {
        auto* row = new QListWidgetItem(qstring(section.rawValue()), this);
        row->setData(kSectionRole, int(section.operator MainViewSection::Value()));
        row->setData(Qt::AccessibleTextRole, qstring(section.rawValue()));
    }
    // Fires for user clicks and arrow keys; refresh's signal blocker keeps its own re-selection
    // from reaching here.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = selectedItems();
        if (chosen.isEmpty()) {
            // An empty selection is written as none, leaving the stored setting to decide the
            // section.
            selection_.select(std::nullopt);
        } else {
            selection_.select(MainViewSection(static_cast<MainViewSection::Value>(chosen.front()->data(kSectionRole).toInt())));
        }
        // A cleared selection shows the dashboard once the setting says so.
        refresh();
    });
    // Whoever writes the selection, the highlight follows.
    connect(&selection_, &SelectedSection::changed, this, &SidebarSectionList::refresh);
    // Colours are resolved at each paint, so a repaint is enough after an appearance change.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, viewport(),
            qOverload<>(&QWidget::update));
    refresh();
}

void SidebarSectionList::refresh() {
    const int row = int(selection_.section().operator MainViewSection::Value());
    // Without the blocker, the re-selection below would emit itemSelectionChanged and write the
    // section back into selection_.
    const QSignalBlocker blocker(this);
    // With the focus, current and selected move together, so the arrow keys go on from the shown
    // section.
    if (hasFocus()) {
        if (currentRow() != row || !item(row)->isSelected()) {
            setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        }
    } else if (!item(row)->isSelected() || selectedItems().size() != 1) {
        // Highlighted, not current: no row claims a focus the list does not have.
        selectionModel()->select(indexFromItem(item(row)), QItemSelectionModel::ClearAndSelect);
    }
    // Repaints the plates even when no selection changed, for example after a hover or state
    // change.
    viewport()->update();
}

void SidebarSectionList::focusInEvent(QFocusEvent* event) {
    // Back in the list, on the section shown (the arrow keys go on from there);
    // a click then moves to the row it hit.
    if (!currentIndex().isValid()) {
        const int row = int(selection_.section().operator MainViewSection::Value());
        // NoUpdate sets the current row without touching the selection.
        selectionModel()->setCurrentIndex(indexFromItem(item(row)), QItemSelectionModel::NoUpdate);
    }
    // The base handler runs after the current index is set, so the focus ring it paints finds a
    // current row.
    QListWidget::focusInEvent(event);
}

void SidebarSectionList::focusOutEvent(QFocusEvent* event) {
    // The base handler runs first, then the current index is cleared with signals blocked so the
    // selection and setting stay as they are.
    QListWidget::focusOutEvent(event);
    // Assistive technologies read the current row as focused, whatever has the focus.
    const QSignalBlocker blocker(this);
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// ---- the footer ----------------------------------------------------------------------------------

SidebarFooter::SidebarFooter(QWidget* parent)
    : QWidget(parent), label_(new ThemedLabel(QString(), Theme::captionRole(), SystemColor::secondary(), this)) {
    accessibility::presentAsShownText<SidebarFooter>();
    // The footer reads as its status and tells of a new one itself.
    hideFromAccessibility(label_);
    setAttribute(Qt::WA_NoSystemBackground);
    auto* row = new QHBoxLayout(this);
    // The 14-point left margin is also where paintEvent starts the dot.
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(6);
    // The dot is painted in this room; a spacer takes no layout spacing, so it holds the gap too.
    row->addSpacing(dotSize + 6);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void SidebarFooter::setState(const SidebarFooterState& state) {
    // An unchanged state causes no repaint and no announcement.
    if (state == state_) return;
    // Compared before state_ is overwritten; a change of the dot's colour alone repaints but
    // announces nothing.
    const bool changed = state.text != state_.text;
    state_ = state;
    label_->setText(state.text);
    update();
    // A new state of fan control, which the user must know: told once.
    if (changed) accessibility::announce(this, QAccessible::NameChanged);
}

void SidebarFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dot sits on the label's vertical centre, half a point lower.
    const double y = label_->geometry().center().y() + 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(state_.dot.resolve(this));
    // The centre is 14 + dotSize / 2, so the dot's left edge meets the left margin.
    painter.drawEllipse(QPointF(14 + dotSize / 2.0, y), dotSize / 2.0, dotSize / 2.0);
}

// ---- the sidebar ------------------------------------------------------------------------------------

MainSidebar::MainSidebar(BrevantoEngine& engine, SelectedSection& selection, QWidget* parent)
    : Theme::GlassSurface(Theme::SurfaceShape::roundedRect(cornerRadius), std::nullopt, false, parent),
      engine_(engine),
      list_(new SidebarSectionList(selection, this)),
      footer_(new SidebarFooter(this)) {
    setMinimumWidth(minimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 4);
    column->setSpacing(0);
    column->addWidget(list_, 1);
    column->addWidget(footer_);
    setShadow(Theme::Elevation::low);
    // A change of SMC availability or helper state schedules a refresh rather than rebuilding the
    // footer inside the change notification.
    for (const FieldSignal* signal : {engine_.smcAvailable.signal(), engine_.helperState.signal()}) {
        connect(signal, &FieldSignal::changed, this, [this] { refreshLater_.schedule(); });
    }
    // The footer shows the current state from the start, before any change arrives.
    refresh();
}

// The preferred width is idealWidth whatever the content; only the height comes from the glass
// surface.
QSize MainSidebar::sizeHint() const { return {idealWidth, Theme::GlassSurface::sizeHint().height()}; }

// The presenter derives the footer's state from the engine; setState drops it when it is
// unchanged.
void MainSidebar::refresh() { footer_->setState(MainViewPresenter::sidebarFooter(engine_)); }

}  // namespace brevanto
