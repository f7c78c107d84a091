#pragma once
// The sheet in which the user makes a new custom mode or changes one: name,
// symbol, speed (a minimum or a fixed fraction), the sensor the fans follow,
// the sensor the mode shows, and whether that sensor also drives the main
// readout. The sheet edits its own draft; only Save hands the finished mode
// to its callback (which decides between adding and updating) and closes the
// sheet; Cancel, Esc or closing the window discards the draft. It reads the
// engine only for its device-sensor list and writes nothing to it.
//
// Open it with open() (never exec()), on the backdrop scene of the engine's
// settings, or the plain card colour under Reduce Transparency.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/ThemedCheckBox.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"
#include "BrevantoApp/Views/Modes/ModeEditorPresenter.h"

class QScrollArea;
class QScrollBar;

namespace brevanto {

class AccessibleButton;
class AmbientBackdrop;
class BrevantoEngine;
class CCActionButton;
class CCSliderTrack;
class PlainTextButton;
class SegmentedPicker;
class ThemedLabel;

class ModeEditorSheet : public QDialog {
    Q_OBJECT
public:
    using OnSave = std::function<void(const CustomMode&)>;

    static constexpr int sheetWidth = 380;
    // Taller than the 640 points the sheet was drawn for: the text face runs
    // taller than the system's and the fields keep room for their focus
    // rings, and the whole form (New or Edit) fits without a scroll bar.
    static constexpr int maximumHeight = 720;
    // Room kept on a screen lower than that for the window manager's title bar.
    static constexpr int screenMargin = 40;
    // The least of the form a sheet on the smallest window still shows above its buttons.
    static constexpr int minimumFormHeight = 120;
    static constexpr int padding = 28;
    static constexpr int spacing = 18;
    static constexpr int columnWidth = 300;
    static constexpr int swatchSide = 32;

    // Seeded from `seed` as it is now (none: a new mode). The engine must
    // outlive the sheet.
    ModeEditorSheet(BrevantoEngine& engine, const std::optional<CustomMode>& seed, OnSave onSave,
                    QWidget* parent = nullptr);

    const ModeEditorDraft& draft() const { return draft_; }
    const ModeEditorState& state() const { return state_; }

    // Hands the finished mode to the callback once and closes the sheet;
    // nothing while the name is blank.
    void save();

    // As wide as the sheet and as tall as its form with the buttons beneath
    // it, at most maximumHeight and what its screen and its window leave room
    // for. The sheet takes this size as the form changes, and the user cannot
    // resize it; past the cap the form scrolls above the buttons, which stay
    // whole and in sight, its bar floating in the margin beside it.
    QSize sizeHint() const override;

    // The parts, for tests and for the screenshot tool.
    ThemedLabel* titleLabel() const { return title_; }
    ThemedTextField* nameField() const { return name_; }
    const std::vector<AccessibleButton*>& symbolSwatches() const { return swatches_; }
    SegmentedPicker* speedStylePicker() const { return style_; }
    // The slider of the speed style shown.
    CCSliderTrack* speedSlider() const;
    ThemedLabel* speedWordLabel() const { return speedWord_; }
    QWidget* percentReadout() const { return percent_; }
    ThemedLabel* speedCaptionLabel() const { return speedCaption_; }
    ThemedComboBox* triggerPicker() const { return trigger_; }
    ThemedComboBox* displayPicker() const { return display_; }
    ThemedCheckBox* mainReadoutToggle() const { return readout_; }
    // The bar shown while the form is taller than the sheet.
    QScrollBar* scrollBar() const { return scrollBar_; }
    // The scrolled form, and the row of buttons below it.
    QScrollArea* formArea() const { return scroll_; }
    QWidget* buttonBar() const { return buttonBar_; }
    PlainTextButton* cancelButton() const { return cancel_; }
    CCActionButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildContent();
    QWidget* buildButtonBar();
    int heightCap() const;
    // The window the sheet belongs to (its parent's), and how tall a title
    // bar, and a title bar with the borders, the window manager gives that window.
    QWidget* ownerWindow() const;
    static int titleBarOf(const QWidget& window);
    static int frameHeightOf(const QWidget& window);
    void placeOverOwner();
    QWidget* section(const QString& caption, QWidget* body, const QString& note, ThemedLabel** noteLabel = nullptr);
    // Shows the draft; the first showing moves nothing.
    void refresh();
    void fitHeight();
    // Fixes the sheet's size at sizeHint() when that differs.
    void followForm();

    BrevantoEngine& engine_;
    OnSave onSave_;
    ModeEditorDraft draft_;
    ModeEditorState state_;
    bool shown_ = false;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};

    AmbientBackdrop* background_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* buttonBar_ = nullptr;
    // The window the sheet belongs to, whose size caps the sheet's.
    QPointer<QWidget> owner_;
    ThemedLabel* title_ = nullptr;
    ThemedTextField* name_ = nullptr;
    std::vector<AccessibleButton*> swatches_;
    SegmentedPicker* style_ = nullptr;
    ThemedLabel* speedWord_ = nullptr;
    QWidget* percent_ = nullptr;
    CCSliderTrack* minimumSlider_ = nullptr;
    CCSliderTrack* fixedSlider_ = nullptr;
    ThemedLabel* speedCaption_ = nullptr;
    ThemedComboBox* trigger_ = nullptr;
    ThemedComboBox* display_ = nullptr;
    ThemedCheckBox* readout_ = nullptr;
    PlainTextButton* cancel_ = nullptr;
    CCActionButton* save_ = nullptr;
};

}  // namespace brevanto
