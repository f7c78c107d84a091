#pragma once
// A scroll area for a page or sheet drawn over the theme's backdrop or glass:
// no frame, vertical scrolling only with a slim bar, and nothing painted behind
// the content, so what lies underneath shows through.
#include <QScrollArea>

namespace brevanto {

QScrollArea* makePageScrollArea(QWidget* parent);

// Gives `area`'s vertical bar that slim look: no arrows, a thin rounded
// handle, nothing drawn behind it.
void useSlimScrollBar(QAbstractScrollArea* area);

}  // namespace brevanto
