/*
 * Paints a page that holds only a title, kept from construction and also used as its accessible
 * name, drawn centred in the dialog title font and secondary colour over the card background, both
 * resolved for the current light or dark look.
 */
#include "BrevantoApp/Views/PlaceholderPage.h"

#include <QPainter>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setAccessibleName(title);
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = Theme::isDark(this);
    painter.fillRect(rect(), Theme::cardBackground().resolve(dark));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Theme::dialogTitle());
    painter.setPen(SystemColor::secondary().resolve(dark));
    painter.drawText(rect(), Qt::AlignCenter, title_);
}

QWidget* makePlaceholderPage(MainViewSection section, QWidget* parent) {
    // The raw value is read as UTF-8 with its explicit size.
    return new PlaceholderPage(QString::fromUtf8(section.rawValue().data(), static_cast<qsizetype>(section.rawValue().size())), parent);
}

}  // namespace brevanto
