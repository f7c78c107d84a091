#pragma once
// The Modes page: the user's custom modes, one row each, with engage, edit
// and delete; or, while there are none, a short explanation with a starter
// card per template and a button for a mode of one's own. The "+" button
// opens the editor for a new mode at any time. A starter card pressed from
// the keyboard leaves the focus on the new mode's row, as a saved mode does.
//
// It reads the engine's custom modes, the active mode's id, whether there
// are fans, the readings and the temperature settings, and changes modes only
// through the engine's add, update, delete and select operations, from the
// user's clicks. Its own state is which editor is open and which mode waits
// for the delete confirmation. It refreshes once per event-loop turn after
// the engine changes, only while shown; rows update in place, and only a
// change of the list itself adds or removes rows. Row widgets exist only for
// the modes in sight in the page's scroll area, so a list of thousands of
// modes costs no more than a screenful.
//
// Embedding: make one with the engine and add it where the page goes, e.g.
// a QStackedWidget page of the main window's Modes section. Its own
// background is transparent: put it over the window's AmbientBackdrop (as an
// ancestor, or registered with Theme::setBackdropForWindow) so its content
// plate has something to frost. windowTitle() is the navigation title
// "Modes". The editor and the delete question are window-modal dialogs over
// the page's window, opened with open().
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/LazyRows.h"
#include "BrevantoApp/Views/Modes/ModesViewPresenter.h"

class QScrollArea;
class QVBoxLayout;

namespace brevanto {

class AccessibleButton;
class ConfirmationSheet;
class BrevantoEngine;
class ModeEditorSheet;
class ModeRow;
class PlainTextButton;
class SymbolButton;
class ThemedLabel;

namespace Theme {
class ContentPlate;
}

class ModesView : public QWidget {
    Q_OBJECT
public:
    // The widest the page's content gets (the main window's page width).
    static constexpr int maximumWidth = 1180;
    static constexpr int outerPadding = 24;
    static constexpr int platePadding = 28;
    static constexpr int plateCornerRadius = 20;
    static constexpr int columnSpacing = 16;
    static constexpr int emptyStateSpacing = 14;
    static constexpr int emptyBodyWidth = 360;
    static constexpr int starterMinimumWidth = 88;

    // Over the engine, which must outlive the page.
    explicit ModesView(BrevantoEngine& engine, QWidget* parent = nullptr);
    ~ModesView() override;

    const std::optional<ModeEditorTarget>& editorTarget() const { return editorTarget_; }
    const std::optional<CustomMode>& pendingDelete() const { return pendingDelete_; }
    // The dialogs while open.
    ModeEditorSheet* editor() const;
    ConfirmationSheet* deleteConfirmation() const;

    // What the page's buttons do: open the editor (for `mode`, or a new
    // mode), and ask before deleting `mode`. `opener`, the button pressed,
    // has the focus again when the sheet is cancelled; after a save or a
    // delete the focus is on the list: the saved mode's row, or the row that
    // took the deleted one's place (the add button when none is left).
    void presentEditor(const std::optional<CustomMode>& mode, QWidget* opener = nullptr);
    void askToDelete(const CustomMode& mode, QWidget* opener = nullptr);
    // Reads the engine and shows it now.
    void refresh();

    // The parts, for tests and for the screenshot tool.
    ThemedLabel* titleLabel() const { return title_; }
    SymbolButton* addButton() const { return add_; }
    ThemedLabel* fanlessNotice() const { return notice_; }
    QWidget* modeList() const { return list_; }
    QWidget* emptyState() const { return empty_; }
    const std::vector<AccessibleButton*>& starterButtons() const { return starters_; }
    PlainTextButton* newModeButton() const { return newMode_; }
    // The rows that exist now (those in sight), in order, and the dividers between them.
    std::vector<ModeRow*> rows() const;
    std::vector<QWidget*> dividers() const;
    // Scrolls the page so the row at `index` of the list is in sight.
    void scrollToRow(std::size_t index);
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildEmptyState();
    ModeRow* makeRow(QWidget* parent);
    void bindRow(ModeRow& row, std::size_t index);
    void refreshIfShown();
    const CustomMode* findMode(const Uuid& id) const;
    void deletePending();
    // Puts the focus on the row of `mode` (scrolled into sight), or on the add button.
    void focusList(const std::optional<Uuid>& mode);

    BrevantoEngine& engine_;
    // Set when the list of modes changed: the rows' keys are made again.
    bool modesChanged_ = true;
    bool stale_ = false;
    CoalescedRefresh refreshLater_{this, [this] { refreshIfShown(); }};
    std::optional<ModeEditorTarget> editorTarget_;
    std::optional<CustomMode> pendingDelete_;
    // Where the focus goes once the list shows the latest save or delete.
    struct ListFocus {
        std::optional<Uuid> mode;
    };
    std::optional<ListFocus> listFocus_;
    QPointer<ModeEditorSheet> editor_;
    QPointer<ConfirmationSheet> deleteConfirmation_;

    QScrollArea* scroll_ = nullptr;
    Theme::ContentPlate* plate_ = nullptr;
    ThemedLabel* title_ = nullptr;
    SymbolButton* add_ = nullptr;
    ThemedLabel* notice_ = nullptr;
    LazyRows* list_ = nullptr;
    QWidget* empty_ = nullptr;
    std::vector<AccessibleButton*> starters_;
    PlainTextButton* newMode_ = nullptr;
};

}  // namespace brevanto
