/*
 * Builds the shared Dashboard card frame and its small text button. DashboardCard puts a padded
 * column on the content plate, with a header row at the top that starts with the section title;
 * cards then add to header() and column(). SelfHiding remembers whether it was the one that hid a
 * widget. DashboardLinkButton takes its size and its drawing from the same text and glyph
 * measurements.
 */
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"

#include <QFocusEvent>
#include <QPainter>

#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

constexpr int kTitleGapBelow = 6;

}  // namespace

void SelfHiding::apply(QWidget* widget, bool shown) {
    // Hides only a widget it has not already hidden, and shows only one it hid itself, so a widget
    // its owner hid stays hidden even when shown is true.
    if (!shown && !hidden_) {
        hidden_ = true;
        widget->hide();
    } else if (shown && hidden_) {
        hidden_ = false;
        widget->show();
    }
}

ThemedLabel* sectionLabel(const QString& title, QWidget* parent) {
    auto* label = new ThemedLabel(title, Theme::panelTitle(), Theme::primary(), parent);
    // The bottom contents margin is the gap below the title.
    label->setContentsMargins(0, 0, 0, kTitleGapBelow);
    return label;
}

DashboardCard::DashboardCard(const QString& title, QWidget* parent)
    : Theme::ContentPlate(cornerRadius, parent), column_(new QVBoxLayout(this)), header_(new QHBoxLayout) {
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(spacing);
    header_->setContentsMargins(0, 0, 0, 0);
    header_->setSpacing(0);
    title_ = sectionLabel(title, this);
    header_->addWidget(title_, 0, Qt::AlignVCenter);
    column_->addLayout(header_);
    // Expanding across, so cards placed side by side share the width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

DashboardLinkButton::DashboardLinkButton(const QString& text, std::optional<std::string> trailingSymbol,
                                         int horizontalInset, int verticalInset, QWidget* parent)
    : AccessibleButton(parent),
      plain_(text),
      symbol_(std::move(trailingSymbol)),
      horizontalInset_(horizontalInset),
      verticalInset_(verticalInset) {
    setFocusRingShape(Theme::SurfaceShape::roundedRect(cornerRadius));
    // Drawn from the plain text; read by it, no event told.
    setAccessibleLabel(text);
    setFont(Theme::captionRole());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    CCHoverLighten::install(this, Theme::SurfaceShape::roundedRect(cornerRadius));
    CCPressStyle::install(this);
    // Repainted when the appearance changes, because the ink colour is resolved at paint time.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

QSize DashboardLinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(plain_) + 2 * horizontalInset_;
    // A symbol adds the spacing and the glyph box (the glyph font's pixel size plus 2): a 60-pixel
    // text, 8-pixel insets and a 10-pixel glyph font give 60 + 16 + 3 + 12 = 91.
    if (symbol_) width += symbolSpacing + Theme::glyphXS().pixelSize() + 2;
    return {width, metrics.height() + 2 * verticalInset_};
}

void DashboardLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = SystemColor::secondary().resolve(this);
    const QFontMetrics metrics(font());
    // The text box is exactly as wide as the text and starts at the inset, so the symbol can
    // follow at its right edge.
    const QRectF text(horizontalInset_, 0, metrics.horizontalAdvance(plain_), height());
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, plain_);
    if (symbol_) {
        const double glyph = Theme::glyphXS().pixelSize() + 2;
        // A square box, centred vertically in the button.
        const QRectF box(text.right() + symbolSpacing, height() / 2.0 - glyph / 2, glyph, glyph);
        Symbols::drawSymbol(painter, *symbol_, box, ink, 0, QFont::DemiBold);
    }
}

}  // namespace brevanto
