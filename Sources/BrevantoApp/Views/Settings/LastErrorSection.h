#pragma once
// The Settings form's Last Error section, shown only while the engine holds
// an error text: that text as a plain sentence (ErrorMessages::lastError),
// as plain text, in the warning text colour.
#include "BrevantoApp/Views/Components/CCModuleCard.h"

namespace brevanto {

class ThemedLabel;
struct LastErrorSectionState;

class LastErrorSection : public CCModuleCard {
    Q_OBJECT
public:
    explicit LastErrorSection(QWidget* parent = nullptr);

    void apply(const LastErrorSectionState& state);

    ThemedLabel* textLabel() const { return text_; }

private:
    ThemedLabel* text_;
};

}  // namespace brevanto
