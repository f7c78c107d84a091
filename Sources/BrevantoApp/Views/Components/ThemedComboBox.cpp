#include "BrevantoApp/Views/Components/ThemedComboBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

constexpr double kDisabledOpacity = 0.45;
// The list's rows: their height beyond the text's, their inset from the
// popup's sides, the rounding of the highlighted row, and the check mark's column.
constexpr int kRowPadding = 10;
constexpr double kRowInset = 4;
constexpr double kRowRadius = 5;
constexpr int kCheckColumn = 22;

const Theme::AdaptiveColor& popupEdge() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(0, 0, 0, 46), QColor(255, 255, 255, 46));
    return c;
}

// The width `text` takes, to the next whole point: the face and the list's
// rows are laid out in whole points and must hold it all.
int textWidth(const QString& text, const QFontMetricsF& metrics) {
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

// `text` as it fits in `width`: whole when it fits, else cut with an ellipsis.
QString fitted(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// The popup list's rows, drawn by the picker's theme.
class PopupRowDelegate final : public QStyledItemDelegate {
public:
    explicit PopupRowDelegate(ThemedComboBox* picker) : QStyledItemDelegate(picker), picker_(picker) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int text = textWidth(index.data(Qt::DisplayRole).toString(), QFontMetricsF(picker_->font()));
        return {int(2 * kRowInset) + kCheckColumn + text + 12, QFontMetrics(picker_->font()).height() + kRowPadding};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const bool dark = Theme::isDark(picker_);
        const bool enabled = (index.flags() & Qt::ItemIsEnabled) != 0;
        // The entry the pointer or the arrow keys are on: the list makes the
        // entry under a moving pointer its current one. Not the entry a still
        // pointer happened to be over as the list opened: one highlight at a time.
        const bool highlighted = enabled && (option.state & QStyle::State_Selected);
        const QRectF row = QRectF(option.rect).adjusted(kRowInset, 0, -kRowInset, 0);
        QColor ink;
        if (highlighted) {
            painter->fillPath(Theme::SurfaceShape::roundedRect(kRowRadius).path(row),
                              Theme::accentUnderWhiteText(Theme::accent()));
            ink = Qt::white;
        } else {
            const QVariant foreground = index.data(Qt::ForegroundRole);
            ink = foreground.canConvert<QBrush>() && foreground.value<QBrush>().style() != Qt::NoBrush
                      ? foreground.value<QBrush>().color()
                      : Theme::primary().resolve(dark);
            if (!enabled) ink = SystemColor::secondary().resolve(dark);
        }
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRectF check = QRectF(QStyle::visualRect(option.direction, option.rect,
                                                       QRectF(row.left(), row.top(), kCheckColumn, row.height()).toRect()));
        if (index.row() == picker_->currentIndex()) {
            const double side = 13;
            Symbols::drawSymbol(*painter, "checkmark",
                                QRectF(check.center().x() - side / 2, check.center().y() - side / 2, side, side),
                                ink, 0, QFont::Bold);
        }
        const QRectF text = row.adjusted(rtl ? 8 : kCheckColumn, 0, rtl ? -kCheckColumn : -8, 0);
        painter->setFont(picker_->font());
        painter->setPen(ink);
        const QString shown = fitted(index.data(Qt::DisplayRole).toString(), picker_->font(), text.width());
        painter->drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                          shown);
        painter->restore();
    }

private:
    ThemedComboBox* picker_;
};

// The popup's surface over `area`: the theme's card colour with a hairline edge.
void paintPopupSurface(QPainter& painter, const QRectF& area, bool dark) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Theme::cardBackground().resolve(dark));
    const auto shape = Theme::SurfaceShape::roundedRect(ThemedComboBox::popupRadius);
    painter.strokePath(shape.insetPath(area, 0.5), QPen(popupEdge().resolve(dark), 1));
}

// The strips at the top and bottom of a list too long for the screen, which
// scroll it while the pointer rests on them: Qt's own, found by their class.
bool isScroller(const QObject* object) {
    return object->isWidgetType() &&
           qstrcmp(object->metaObject()->className(), "QComboBoxPrivateScroller") == 0;
}

// The popup's list, with room above its first row and below its last.
class PopupList final : public QListView {
public:
    PopupList() { setViewportMargins(0, ThemedComboBox::popupPadding, 0, ThemedComboBox::popupPadding); }
};

}  // namespace

ThemedComboBox::ThemedComboBox(QWidget* parent) : ThemedComboBox(Theme::rowLabel(), parent) {}

ThemedComboBox::ThemedComboBox(const QFont& font, QWidget* parent)
    : QComboBox(parent) {
    FocusRing::install(this, [this] {
        return FocusRing::Outline{
            Theme::SurfaceShape::roundedRect(cornerRadius).insetPath(faceRect(), -ringMargin / 2.0)};
    });
    setFont(font);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // As wide as the longest entry, also as entries come and go.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* list = new PopupList();
    list->setFont(font);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setMouseTracking(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setView(list);
    setItemDelegate(new PopupRowDelegate(this));
    popupWindow()->installEventFilter(this);
    for (QObject* child : popupWindow()->children()) {
        if (isScroller(child)) child->installEventFilter(this);
    }
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

QWidget* ThemedComboBox::popupWindow() const { return view()->parentWidget(); }

QRectF ThemedComboBox::faceRect() const {
    return QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
}

QRectF ThemedComboBox::chevronRect() const {
    const QRectF face = faceRect();
    const QRectF leftToRight(face.right() - horizontalPadding + 3 - chevronSide, face.center().y() - chevronSide / 2.0,
                             chevronSide, chevronSide);
    return QRectF(QStyle::visualRect(layoutDirection(), rect(), leftToRight.toRect()));
}

QSize ThemedComboBox::sizeHint() const {
    const QFontMetricsF metrics(font());
    int text = textWidth(placeholderText(), metrics);
    for (int i = 0; i < count(); ++i) text = std::max(text, textWidth(itemText(i), metrics));
    text = std::max(text, textWidth(QStringLiteral("Mmmmm"), metrics));
    const int height = std::max(faceHeight, QFontMetrics(font()).height() + 8);
    return {text + 2 * horizontalPadding + chevronSide + 6 + 2 * ringMargin, height + 2 * ringMargin};
}

QSize ThemedComboBox::minimumSizeHint() const {
    return {textWidth(QStringLiteral("Mmmmm"), QFontMetricsF(font())) + 2 * horizontalPadding + chevronSide + 6 + 2 * ringMargin,
            sizeHint().height()};
}

void ThemedComboBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Theme::isDark(this);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QRectF face = faceRect();
    const auto shape = Theme::SurfaceShape::roundedRect(cornerRadius);
    QColor fill = SystemColor::quaternaryFill().resolve(dark);
    // A touch firmer under the pointer and while the list is open.
    if (isEnabled() && (underMouse() || popupWindow()->isVisible())) fill = Theme::withOpacity(fill, 1.6);
    painter.fillPath(shape.path(face), fill);
    painter.strokePath(shape.insetPath(face, 0.5), QPen(Theme::hairline().resolve(dark), 1));

    const QRectF chevron = chevronRect();
    Symbols::drawSymbol(painter, "chevron.up.chevron.down", chevron, SystemColor::secondary().resolve(dark));

    const bool none = currentIndex() < 0;
    QColor ink = Theme::primary().resolve(dark);
    if (none) {
        ink = SystemColor::secondary().resolve(dark);
    } else if (const QVariant foreground = itemData(currentIndex(), Qt::ForegroundRole);
               foreground.canConvert<QBrush>() && foreground.value<QBrush>().style() != Qt::NoBrush) {
        ink = foreground.value<QBrush>().color();
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(textRect(), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                     shownText());
}

QRectF ThemedComboBox::textRect() const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double trailing = horizontalPadding + chevronSide + 6;
    return faceRect().adjusted(rtl ? trailing : horizontalPadding, 0, rtl ? -horizontalPadding : -trailing, 0);
}

QString ThemedComboBox::shownText() const {
    const QString text = currentIndex() < 0 ? placeholderText() : currentText();
    return fitted(text, font(), textRect().width());
}

void ThemedComboBox::stylePopup() {
    // The list in the picker's appearance: no ground of its own (the popup's
    // surface shows through), primary text.
    const bool dark = Theme::isDark(this);
    QAbstractItemView* list = view();
    QPalette palette = list->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, Theme::primary().resolve(dark));
        palette.setColor(group, QPalette::Highlight, Theme::accentUnderWhiteText(Theme::accent()));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    list->setPalette(palette);
    list->setFont(font());
    list->viewport()->setAutoFillBackground(false);
    QWidget* popup = popupWindow();
    if (auto* frame = qobject_cast<QFrame*>(popup)) frame->setFrameShape(QFrame::NoFrame);
}

void ThemedComboBox::showPopup() {
    stylePopup();
    QComboBox::showPopup();
    QWidget* popup = popupWindow();
    // Wide enough for every entry as its row draws it (the desktop style
    // measures the bare texts), still on the screen.
    const int needed = view()->sizeHintForColumn(modelColumn()) + popup->width() - view()->viewport()->width();
    if (needed > popup->width()) {
        QRect area = popup->geometry();
        if (layoutDirection() == Qt::RightToLeft) {
            area.setLeft(area.right() + 1 - needed);
        } else {
            area.setWidth(needed);
        }
        if (const QScreen* screen = popup->screen()) {
            const QRect available = screen->availableGeometry();
            area.setWidth(std::min(area.width(), available.width()));
            area.moveLeft(std::clamp(area.left(), available.left(), available.right() + 1 - area.width()));
        }
        popup->setGeometry(area);
    }
    // Rounded corners: the window itself takes the rounded shape.
    const QPainterPath outline = Theme::SurfaceShape::roundedRect(popupRadius).path(QRectF(popup->rect()));
    popup->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    update();
}

bool ThemedComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && isScroller(watched)) {
        // A scroll strip: the popup's surface under it (its edge too), and a
        // chevron pointing the way it scrolls.
        auto* strip = static_cast<QWidget*>(watched);
        QWidget* popup = popupWindow();
        QPainter painter(strip);
        const bool dark = Theme::isDark(this);
        painter.translate(-strip->pos());
        paintPopupSurface(painter, QRectF(popup->rect()), dark);
        painter.resetTransform();
        const bool up = strip->y() < popup->height() / 2;
        const QRectF mark(strip->width() / 2.0 - chevronSide / 2.0, strip->height() / 2.0 - chevronSide / 2.0,
                          chevronSide, chevronSide);
        Symbols::drawSymbol(painter, up ? "chevron.up" : "chevron.down", mark,
                            SystemColor::secondary().resolve(dark), 0, QFont::DemiBold);
        return true;
    }
    if (watched == popupWindow()) {
        if (event->type() == QEvent::Paint) {
            QWidget* popup = popupWindow();
            QPainter painter(popup);
            paintPopupSurface(painter, QRectF(popup->rect()), Theme::isDark(this));
            return true;
        }
        if (event->type() == QEvent::Hide) {
            update();
            // Assistive technologies read the list's current entry as
            // focused, open or closed: closed, it has none (the next opening
            // makes the picker's entry current again), so only the picker
            // reports the focus. Once the pick that closed it is taken.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (popupWindow()->isVisible()) return;
                    const QSignalBlocker blocker(this);
                    view()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
                },
                Qt::QueuedConnection);
        }
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace brevanto
