#pragma once
// A scroll area for a page or sheet drawn over the theme's backdrop or glass:
// no frame, vertical scrolling only with a slim bar, and nothing painted behind
// the content, so what lies underneath shows through.
#include <QScrollArea>

namespace brevanto {

QScrollArea* makePageScrollArea(QWidget* parent);

}  // namespace brevanto
