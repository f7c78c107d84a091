#pragma once
// The question asked before something that cannot be taken back (deleting a
// mode, replacing a file): an optional symbol, a title, a message, then
// Cancel and the action, the action filled red (CCActionButton's destructive
// look) with white text.
//
// A window-modal sheet over its owner's window, on the sheet ground of the
// owner's backdrop scene (the card colour under Reduce Transparency) in the
// owner's appearance; open it with openOwnedDialog(), never exec(). The
// action accepts the sheet, Cancel and Escape reject it; it opens with the
// default button focused (Cancel unless the action is made the default), and
// Return presses the focused button. Both texts
// are plain: a name inside them shows as the text it is, and whole, its lines
// broken inside a word only where the word is longer than a line.
#include <QDialog>

#include <string>

#include "BrevantoApp/Theme/Palette.h"

class QPushButton;

namespace brevanto {

class BrevantoEngine;
class CCActionButton;
class CCSpinningSymbol;
class ThemedLabel;

class ConfirmationSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 380;
    static constexpr int padding = 22;
    static constexpr int spacing = 10;
    static constexpr int symbolSize = 30;

    // A child of `parent`, deleted when closed.
    ConfirmationSheet(const QString& title, const QString& message, const QString& actionText,
                      QWidget* parent = nullptr);

    // A notice rather than a question: one prominent button (`buttonText`),
    // the default, that closes the sheet; no Cancel and nothing destructive.
    static ConfirmationSheet* notice(const QString& title, const QString& message, const QString& buttonText,
                                     QWidget* parent = nullptr);

    // The application's About notice: its name and version (the
    // application's version), and what it does. Like every sheet of the
    // application it lies on the backdrop scene chosen in the engine's
    // settings, following a new choice while it is open, whatever window it
    // belongs to (the main window itself holds no scene: its view does).
    static ConfirmationSheet* about(BrevantoEngine& engine, QWidget* parent = nullptr);

    // A symbol over the title (none by default).
    void setSymbol(const std::string& name, Theme::AdaptiveColor color);
    // Return presses the action rather than Cancel.
    void setActionIsDefault(bool actionIsDefault);

    QString title() const;
    QString message() const;
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* messageLabel() const { return message_; }
    CCSpinningSymbol* symbol() const { return symbol_; }
    CCActionButton* cancelButton() const { return cancel_; }
    CCActionButton* actionButton() const { return action_; }
    QPushButton* defaultButton() const;
    // Whether the sheet finished through its action.
    bool confirmed() const { return result() == QDialog::Accepted; }

private:
    ThemedLabel* title_;
    ThemedLabel* message_;
    CCSpinningSymbol* symbol_;
    CCActionButton* cancel_;
    CCActionButton* action_;
};

}  // namespace brevanto
