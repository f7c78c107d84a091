#include "BrevantoApp/Views/Components/CCModuleCard.h"

#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

CCModuleCard::CCModuleCard(std::optional<QString> title, double padding, std::optional<QColor> tint, QWidget* parent)
    : Theme::GlassSurface(Theme::SurfaceShape::roundedRect(cornerRadius), std::move(tint), false, parent),
      column_(new QVBoxLayout(this)) {
    const int inset = static_cast<int>(std::lround(std::max(0.0, padding)));
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(rowSpacing);
    // Spare height stays below the content.
    column_->setAlignment(Qt::AlignTop);
    if (title) {
        title_ = new ThemedLabel(*title, Theme::sectionHeader(), Theme::primary(), this);
        column_->addWidget(title_, 0, Qt::AlignLeft);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setShadow(Theme::Elevation::medium);
}

void CCModuleCard::addContent(QWidget* content) {
    // A row that wants the width gets all of it; any other keeps its own
    // width at the leading edge.
    const bool expands = content->sizePolicy().expandingDirections() & Qt::Horizontal;
    column_->addWidget(content, 0, expands ? Qt::Alignment() : Qt::AlignLeft);
}

void CCModuleCard::addContent(QLayout* content) { column_->addLayout(content); }

}  // namespace brevanto
