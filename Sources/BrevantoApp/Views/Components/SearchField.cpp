#include "BrevantoApp/Views/Components/SearchField.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"

namespace brevanto {

namespace {

constexpr int kGap = 6;
constexpr int kPreferredWidth = 220;
// The room a line edit keeps on each side of its text, inside the text margins.
constexpr int kLineEditMargin = 2;

// The round "x" that empties the field; only the pointer reaches it, as the
// keyboard has Escape.
class ClearButton final : public AccessibleButton {
public:
    explicit ClearButton(QWidget* parent) : AccessibleButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setAccessibleName(QStringLiteral("Clear"));
        setFixedSize(SearchField::clearSize, SearchField::clearSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = SystemColor::secondary().resolve(this);
        if (isDown()) ink = Theme::primary().resolve(this);
        Symbols::drawSymbol(painter, "xmark.circle.fill", QRectF(rect()), ink);
    }
};

}  // namespace

SearchField::SearchField(const QString& prompt, QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(Theme::rowLabel());
    setPlaceholderText(prompt);
    setAccessibleName(prompt);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(height);
    setTextMargins(inset + glyphSize + kGap - 2, 0, clearSize + kGap, 0);
    clear_ = new ClearButton(this);
    clear_->hide();
    connect(clear_, &QAbstractButton::clicked, this, &SearchField::clearAsEdit);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    ThemedField::followAppearance(this);
    ThemedField::installFocusRing(this);
}

int SearchField::promptWidth() const {
    const QMargins margins = textMargins();
    const double prompt = QFontMetricsF(font()).horizontalAdvance(placeholderText());
    // And a pixel for the cursor.
    return int(std::ceil(prompt)) + margins.left() + margins.right() + 2 * kLineEditMargin + 1;
}

QSize SearchField::sizeHint() const { return {std::max(kPreferredWidth, promptWidth()), height}; }

QSize SearchField::minimumSizeHint() const { return {promptWidth(), height}; }

void SearchField::clearAsEdit() {
    if (text().isEmpty()) return;
    clear();
    emit textEdited(text());
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    // Escape empties a field with text; on an empty one it goes on to the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clearAsEdit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    clear_->move(width() - inset - clearSize + 2, (height - clearSize) / 2);
}

void SearchField::paintEvent(QPaintEvent* event) {
    // The appearance may have changed since the last paint (a forced one on
    // an ancestor), and a text set with signals blocked reports no change.
    ThemedField::applyTextColours(this);
    if (clear_->isVisibleTo(this) == text().isEmpty()) clear_->setVisible(!text().isEmpty());
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ThemedField::paintFace(painter, this);
        const QRectF glyph(inset, (height - glyphSize) / 2.0, glyphSize, glyphSize);
        Symbols::drawSymbol(painter, "magnifyingglass", glyph, SystemColor::secondary().resolve(this));
    }
    QLineEdit::paintEvent(event);
}

}  // namespace brevanto
