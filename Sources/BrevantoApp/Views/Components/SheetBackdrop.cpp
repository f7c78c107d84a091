/*
 * Paints the ambient backdrop, or a flat card-coloured fill while Reduce Transparency is on, and
 * repaints when accessibility settings change.
 */
#include "BrevantoApp/Views/Components/SheetBackdrop.h"

#include <QPainter>

#include "BrevantoApp/Theme/Palette.h"
#include "Platform/AccessibilitySettings.h"

namespace brevanto {

SheetBackdrop::SheetBackdrop(QWidget* parent) : AmbientBackdrop(std::nullopt, 1.0, parent) {
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SheetBackdrop::paintEvent(QPaintEvent* event) {
    if (!accessibility::currentAccessibilitySettings()->reduceTransparency()) {
        AmbientBackdrop::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Theme::cardBackground().resolve(this));
}

}  // namespace brevanto
