/*
 * Shows the helper's status as a fixed-size symbol followed by a word-wrapped caption label in one
 * row. The badge stores the symbol name and tint itself, and the private SymbolMark reads them
 * back from the badge on each paint. apply() must therefore store both before asking the mark to
 * repaint. The label's text is what text() returns, and both mark and label are hidden from
 * assistive technologies so the badge alone is read.
 */
#include "BrevantoApp/Views/Settings/HelperStatusBadge.h"

#include <QHBoxLayout>
#include <QPainter>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

// The symbol alone; the text beside it carries the meaning.
class HelperStatusBadge::SymbolMark final : public QWidget {
public:
    explicit SymbolMark(HelperStatusBadge* badge) : QWidget(badge), badge_(badge) {
        setFixedSize(symbolSide, symbolSide);
        setAttribute(Qt::WA_NoSystemBackground);
        hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Symbol and tint are fetched from the badge on every paint rather than kept here, so the
        // mark can never show a stale pair after apply().
        Symbols::drawSymbol(painter, badge_->symbol(), QRectF(rect()), badge_->tint().resolve(this));
    }

private:
    HelperStatusBadge* badge_;
};

HelperStatusBadge::HelperStatusBadge(QWidget* parent) : QWidget(parent) {
    accessibility::presentAsShownText<HelperStatusBadge>();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    mark_ = new SymbolMark(this);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    label_ = new ThemedLabel(QString(), Theme::captionRole(), Theme::primary(), this);
    label_->setWordWrap(true);
    // The badge reads as its text and tells of a new one itself.
    hideFromAccessibility(label_);
    row->addWidget(label_, 1, Qt::AlignVCenter);
}

QString HelperStatusBadge::text() const { return label_->text(); }

void HelperStatusBadge::apply(const QString& text, const std::string& symbol, const Theme::AdaptiveColor& tint,
                              const Theme::AdaptiveColor& textColor) {
    // Compared before setText, because afterwards the label would already equal the new text and
    // no change would ever be announced.
    const bool changed = text != label_->text();
    label_->setText(text);
    // A new state of the helper, which the user must know: told once.
    if (changed) accessibility::announce(this, QAccessible::NameChanged);
    label_->setColor(textColor);
    // The mark repaints only when the symbol or tint differs, so a refresh that repeats the same
    // state costs no repaint.
    if (symbol != symbol_ || tint != tint_) {
        symbol_ = symbol;
        tint_ = tint;
        mark_->update();
    }
}

}  // namespace brevanto
