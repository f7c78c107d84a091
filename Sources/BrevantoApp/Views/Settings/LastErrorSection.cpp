/*
 * A card holding one wrapped warning label that the user can select with the mouse. apply()
 * replaces the text and shows or hides the whole card from the state's visible flag.
 */
#include "BrevantoApp/Views/Settings/LastErrorSection.h"

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

LastErrorSection::LastErrorSection(QWidget* parent)
    : CCModuleCard(SettingsPresenter::Text::lastError, 16, std::nullopt, parent) {
    text_ = new ThemedLabel(QString(), Theme::captionRole(), Theme::warningTextColor(), this);
    text_->wrapWords(QSizePolicy::Expanding, QSizePolicy::Minimum);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addContent(text_);
}

void LastErrorSection::apply(const LastErrorSectionState& s) {
    text_->setText(s.text);
    setVisible(s.visible);
}

}  // namespace brevanto
