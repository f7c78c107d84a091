#pragma once
// The dust-cycle control at the trailing end of the Fans card's header. While
// a cycle runs it counts down, "Dust cycle · 25s", beside a "Cancel" that ends
// the cycle; in every other state it is the small "sparkles" button that asks
// for the confirmation sheet (dustCycleRequested). The card shows the control
// only while there are fans and the helper is connected.
//
// The countdown follows the engine's dust-cycle state: it starts at 25, falls
// by one a second and never shows 0; after a Cancel it stays at its last
// number until the engine returns the state to idle. The focus on the button
// moves to Cancel as a cycle starts, and on Cancel back to the button after.
#include <QString>
#include <QWidget>

#include <optional>

#include "BrevantoApp/Engine/DustCycle.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"

namespace brevanto {

class BrevantoEngine;
class PlainTextButton;
class ShrinkingLabel;
class SymbolButton;

class DustCycleControl : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 7;
    static constexpr double countdownMinimumScale = 0.55;

    // What the control shows for a state: the countdown's text while running, else none (the button).
    static std::optional<QString> countdownText(const DustCycleUIState& state);
    static const QString& buttonHelp();

    // The engine must outlive the control.
    explicit DustCycleControl(BrevantoEngine& engine, QWidget* parent = nullptr);

    QWidget* countdown() const { return countdown_; }
    ShrinkingLabel* countdownLabel() const { return label_; }
    PlainTextButton* cancelButton() const { return cancel_; }
    SymbolButton* dustButton() const { return button_; }
    void refresh();

    // As tall as the taller face, whichever shows: a cycle that starts or
    // ends moves nothing in the card.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user asked for the dust-cycle sheet.
    void dustCycleRequested();

private:
    BrevantoEngine& engine_;
    QWidget* countdown_ = nullptr;
    ShrinkingLabel* label_ = nullptr;
    PlainTextButton* cancel_ = nullptr;
    SymbolButton* button_ = nullptr;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

}  // namespace brevanto
