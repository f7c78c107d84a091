#pragma once
// The wizard's step symbol: 34 points in the accent colour on a 72-point
// glass disc. It stays in place across steps; a new step's symbol replaces
// the old one with a short scale and fade. Hidden from assistive technologies.
#include <QWidget>

#include <string>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/SymbolReplacement.h"

namespace brevanto {

class WizardIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 72;
    static constexpr int framesPerSecond = 60;

    explicit WizardIcon(QWidget* parent = nullptr);

    void setSymbol(const std::string& symbol, bool animated = true);
    const std::string& symbol() const { return symbol_.symbol(); }
    void tick() { ticker_.tick(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::GlassBackground glass_;
    SymbolReplacement symbol_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
