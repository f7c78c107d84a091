/*
 * Gives QTimeEdit the shared field look. It hides the step buttons and the frame, centres the
 * time, insets the inner line edit and clears its background, and installs the same colours and
 * focus ring as the text field. Its paintEvent draws only the face, and the child line edit draws
 * the text over it.
 */
#include "BrevantoApp/Views/Components/ThemedTimeField.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"

namespace brevanto {

ThemedTimeField::ThemedTimeField(QWidget* parent) : QTimeEdit(parent) {
    setFont(Theme::rowLabel());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The same inset as the text field: textInset less the 2 pixels the line edit keeps.
    lineEdit()->setTextMargins(ThemedField::textInset - 2, 0, ThemedField::textInset - 2, 0);
    lineEdit()->setAttribute(Qt::WA_NoSystemBackground);
    ThemedField::followAppearance(this);
    ThemedField::installFocusRing(this);
}

QSize ThemedTimeField::sizeHint() const {
    // The widest time the format shows, with the field's padding.
    const QFontMetrics metrics(font());
    // Every digit becomes 8, so the measured width does not depend on which digits the time has;
    // any letters the format shows stay as they are.
    const QString widest = QTime(23, 58).toString(displayFormat()).replace(QRegularExpression(QStringLiteral("\\d")),
                                                                           QStringLiteral("8"));
    const int text = std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(QStringLiteral("88:88")));
    return {text + 2 * ThemedField::textInset + 8, ThemedField::height(font())};
}

// Pinned to sizeHint, so a layout never narrows it below the widest time.
QSize ThemedTimeField::minimumSizeHint() const { return sizeHint(); }

void ThemedTimeField::paintEvent(QPaintEvent*) {
    // The face only: the text is the line edit's, over it; there are no arrows.
    ThemedField::applyTextColours(this);
    QPainter painter(this);
    ThemedField::paintFace(painter, this);
}

}  // namespace brevanto
