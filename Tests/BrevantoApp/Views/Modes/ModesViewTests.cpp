// The Modes page through the real engine on the simulated Mac (its control
// loop under the manual clock, the simulated helper writing the fans), used
// as a user uses it: clicks and keys, dialogs found as the active modal
// widget after they open, texts and accessibility read back.
#include "BrevantoApp/Engine/LoopMachine.h"
#include "BrevantoApp/Engine/OverrideTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Modes/SymbolView.h"
#include "BrevantoApp/Views/TabOrderTestSupport.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/ThemedControlsTestSupport.h"
#include "BrevantoApp/Views/WheelTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

const std::string kModesKey = "com.brevanto.customModes";
const std::string kActiveKey = "com.brevanto.activeCustomModeID";

class ModesViewTest : public Theme::test::ThemeFixture {
protected:
    // The engine on the laptop with two fans (or `profile`), its helper
    // connected, the fans and readings published; the page shown.
    void start(bool withHelper = true, const std::string& profile = "laptop-two-fans") {
        machine = std::make_unique<test::LoopMachine>(true, withHelper, profile);
        machine->startAndSettle();
        if (withHelper) {
            ASSERT_TRUE(test::pumpUntil([&] { return engine().helperState().isConnected(); }));
        }
        run(2s);
        page = std::make_unique<ModesView>(engine());
        page->resize(720, 600);
        page->show();
        settle();
    }
    void TearDown() override {
        page.reset();
        settle();
        machine.reset();
        ThemeFixture::TearDown();
    }

    BrevantoEngine& engine() { return *machine->engine; }
    test::RecordingDefaults& stored() { return *machine->defaults; }
    // Passes of the control loop, a tenth of a second apart.
    void run(Duration d) {
        for (Duration t{0}; t < d; t += 100ms) machine->advance(100ms);
        settle();
    }
    // The queued refreshes, deletions and dialog openings.
    static void settle() { test::pumpBriefly(5); }

    // The modes as the settings store holds them now.
    std::vector<CustomMode> storedModes() {
        const auto data = stored().optionalData(kModesKey);
        if (!data) return {};
        return CustomMode::decodeList(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()))
            .modes;
    }
    std::size_t writesTo(const std::string& key) { return stored().writesTo(key).size(); }

    template <class T>
    static T* modal() {
        return qobject_cast<T*>(QApplication::activeModalWidget());
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Picks item `index` of a closed picker from the keyboard, as a user can.
    static void pick(QComboBox* picker, int index) {
        ASSERT_GE(index, 0);
        QTest::keyClick(picker, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(picker, Qt::Key_Down);
        settle();
    }
    static void typeName(ModeEditorSheet* sheet, const QString& text) {
        sheet->nameField()->selectAll();
        QTest::keyClick(sheet->nameField(), Qt::Key_Backspace);
        QTest::keyClicks(sheet->nameField(), text);
    }
    static QAccessibleInterface* a11y(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }
    // The editor the add button opens.
    ModeEditorSheet* openNewEditor() {
        click(page->addButton());
        return modal<ModeEditorSheet>();
    }
    ModeRow* row(std::size_t i) { return i < page->rows().size() ? page->rows()[i] : nullptr; }

    test::BundleIdentifierGuard bundle;
    std::unique_ptr<test::LoopMachine> machine;
    std::unique_ptr<ModesView> page;
};

// A starter adds one mode, under a new id, at the end; it is not engaged.
TEST_F(ModesViewTest, AStarterAddsAModeWithANewID) {
    start();
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_FALSE(page->modeList()->isVisible());
    EXPECT_FALSE(page->fanlessNotice()->isVisible());
    ASSERT_EQ(page->starterButtons().size(), 3u);
    const CustomMode& gaming = CustomMode::gamingTemplate();
    click(page->starterButtons()[0]);
    ASSERT_EQ(engine().customModes().size(), 1u);
    const CustomMode added = engine().customModes()[0];
    EXPECT_NE(added.id(), gaming.id());
    EXPECT_EQ(added, CustomMode(added.id(), "Gaming", "gamecontroller.fill", ModeSpeed::fixed(0.7),
                                ModeSensor::source(ControlSource::gpuAverage)));
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(storedModes(), engine().customModes());
    EXPECT_EQ(writesTo(kActiveKey), 0u);

    EXPECT_FALSE(page->emptyState()->isVisible());
    EXPECT_TRUE(page->modeList()->isVisible());
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(row(0)->nameLabel()->text(), "Gaming");
    EXPECT_EQ(row(0)->speedLabel()->text(), "Fixed 70%");
    EXPECT_EQ(row(0)->sensorLabel()->text(), "GPU Average");
    EXPECT_TRUE(page->dividers().empty());

    // Hidden, the page does not follow the engine; shown again, it catches up.
    page->hide();
    engine().addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::renderingTemplate()));
    run(2s);
    EXPECT_EQ(page->rows().size(), 1u);
    page->show();
    settle();
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(row(1)->nameLabel()->text(), "Rendering");
}

// New and edit through the editor sheet, each saved into the stored modes;
// Cancel and Esc change nothing.
TEST_F(ModesViewTest, AddAndEditRoundTripThroughTheStoredModes) {
    start();
    click(page->starterButtons()[1]);  // Recording, first in the list
    ModeEditorSheet* sheet = openNewEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(page->editorTarget() && page->editorTarget()->isNew());
    EXPECT_EQ(sheet->titleLabel()->text(), "New Mode");
    // The name field, the sensor pickers and the check box are the theme's own.
    EXPECT_EQ(test::desktopDrawnControls(sheet), QStringList());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClicks(sheet->nameField(), "   ");
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    typeName(sheet, "  Night run ");
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    click(sheet->symbolSwatches()[5]);  // moon.fill
    click(sheet->speedStylePicker()->segment(1));
    CCSliderTrack* slider = sheet->speedSlider();
    EXPECT_EQ(slider->label(), "Fixed speed");
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->width() * 0.4), slider->height() / 2));
    const double percentage = slider->valueAt(int(slider->width() * 0.4));
    EXPECT_EQ(sheet->percentReadout()->accessibleName(), ModeRowFormatting::percentText(percentage));
    const std::vector<DeviceSensorReading> sensors = engine().deviceSensorsDisplay();
    ASSERT_FALSE(sensors.empty());
    pick(sheet->triggerPicker(), sheet->triggerPicker()->findText(QString::fromStdString(sensors[0].name)));
    click(sheet->mainReadoutToggle());
    click(sheet->saveButton());
    EXPECT_EQ(modal<QWidget>(), nullptr);
    EXPECT_FALSE(page->editorTarget());

    ASSERT_EQ(engine().customModes().size(), 2u);
    const CustomMode made = engine().customModes()[1];
    EXPECT_EQ(made, CustomMode(made.id(), "Night run", "moon.fill", ModeSpeed::fixed(percentage),
                               ModeSensor::sensor(sensors[0].id), std::nullopt, true));
    EXPECT_EQ(storedModes(), engine().customModes());
    ASSERT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(page->dividers().size(), 1u);
    ModeRow* first = row(0);

    // Edit the new one: name, speed style and sensor; it keeps its id and place.
    click(row(1)->editButton());
    sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(page->editorTarget(), ModeEditorTarget::edit(made));
    EXPECT_EQ(sheet->titleLabel()->text(), "Edit Mode");
    EXPECT_EQ(test::desktopDrawnControls(sheet), QStringList());
    EXPECT_EQ(sheet->nameField()->text(), "Night run");
    EXPECT_EQ(sheet->triggerPicker()->currentText(), QString::fromStdString(sensors[0].name));
    EXPECT_TRUE(sheet->mainReadoutToggle()->isChecked());
    typeName(sheet, "Late");
    click(sheet->speedStylePicker()->segment(0));
    pick(sheet->triggerPicker(), sheet->triggerPicker()->findText("CPU Core Average"));
    pick(sheet->displayPicker(), sheet->displayPicker()->findText(QString::fromStdString(sensors[0].name)));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);  // Save is the default button
    settle();
    EXPECT_EQ(modal<QWidget>(), nullptr);
    ASSERT_EQ(engine().customModes().size(), 2u);
    EXPECT_EQ(engine().customModes()[1],
              CustomMode(made.id(), "Late", "moon.fill", ModeSpeed::floor(percentage),
                         ModeSensor::source(ControlSource::cpuAverage), ModeSensor::sensor(sensors[0].id), true));
    EXPECT_EQ(storedModes(), engine().customModes());
    EXPECT_EQ(row(0), first);  // rows are updated in place
    EXPECT_EQ(row(1)->nameLabel()->text(), "Late");
    EXPECT_EQ(row(1)->speedLabel()->text(), "Min " + ModeRowFormatting::percentText(percentage).chopped(1) + "%");

    // Cancel and Esc leave everything as it was.
    const std::size_t writes = stored().writeCount();
    const std::vector<CustomMode> before = engine().customModes();
    click(row(0)->editButton());
    sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    typeName(sheet, "Changed");
    click(sheet->cancelButton());
    EXPECT_EQ(modal<QWidget>(), nullptr);
    click(page->addButton());
    sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    typeName(sheet, "Never");
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_EQ(modal<QWidget>(), nullptr);
    EXPECT_FALSE(page->editorTarget());
    EXPECT_EQ(engine().customModes(), before);
    EXPECT_EQ(stored().writeCount(), writes);

    // "New Custom Mode…" opens the editor too, once the list is empty again.
    for (const CustomMode& m : before) engine().deleteCustomMode(m.id());
    settle();
    click(page->newModeButton());
    sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "New Mode");
    click(sheet->cancelButton());
}

// A click on a row engages its mode; the fans follow from the next pass.
TEST_F(ModesViewTest, EngagingDrivesTheFans) {
    start();
    click(page->starterButtons()[0]);  // Gaming: fixed 70 %
    const Uuid id = engine().customModes()[0].id();
    // Showing the page and live readings write nothing back.
    const std::size_t writes = stored().writeCount();
    run(3s);
    EXPECT_EQ(stored().writeCount(), writes);
    EXPECT_EQ(a11y(row(0)->engageButton())->text(QAccessible::Value), "Off");

    const auto sentBefore = machine->helper.daemon->messagesReceived(BrevantoXPCProtocol::setTargetRPMSelector);
    click(row(0)->engageButton());
    EXPECT_EQ(engine().activeCustomModeID(), id);
    EXPECT_EQ(engine().activePreset(), std::nullopt);
    EXPECT_EQ(stored().string(kActiveKey), id.toString());
    EXPECT_EQ(a11y(row(0)->engageButton())->text(QAccessible::Value), "On");
    EXPECT_TRUE(a11y(row(0)->engageButton())->state().checked);
    EXPECT_EQ(row(0)->chip()->tint(), SystemColor::secondary());  // the active look springs in
    EXPECT_EQ(row(0)->checkmark()->reveal(), 0.0);
    clock_->advance(1s);
    row(0)->tick();
    EXPECT_EQ(row(0)->checkmark()->reveal(), 1.0);
    EXPECT_EQ(row(0)->chip()->tint(), ModeColors::accent());

    // The loop was idle (a pass a second); its next pass writes.
    run(1s);
    EXPECT_GT(machine->helper.daemon->messagesReceived(BrevantoXPCProtocol::setTargetRPMSelector), sentBefore);
    run(10s);
    for (int fan : {0, 1}) {
        const sim::FanReading reading = machine->mac->fan(fan);
        ASSERT_TRUE(reading.forced) << fan;
        EXPECT_NEAR((reading.targetRPM - reading.minimumRPM) / (reading.maximumRPM - reading.minimumRPM), 0.7, 0.01)
            << fan;
    }
}

// Ten thousand stored modes: the page makes rows only for the modes in
// sight, its scroll bar reaches every one of them, and a mode far down is
// engaged from its row; the live readings update only the rows in sight.
TEST_F(ModesViewTest, TenThousandModesMakeRowsOnlyForThoseInSight) {
    start();
    constexpr std::size_t modeCount = 10000;
    std::vector<CustomMode> modes;
    modes.reserve(modeCount);
    for (std::size_t i = 0; i < modeCount; ++i) {
        modes.emplace_back(Uuid::random(), "Mode " + std::to_string(i), "flame.fill", ModeSpeed::fixed(0.5),
                           ModeSensor::source(ControlSource::hottest));
    }
    engine().customModes.assign(modes);
    settle();
    const auto made = [&] { return page->findChildren<ModeRow*>().size(); };
    // The page is 600 high: a screenful of rows and a few more.
    ASSERT_FALSE(page->rows().empty());
    const std::size_t bound = std::size_t(600 / row(0)->height()) + 4;
    EXPECT_LE(made(), bound);
    EXPECT_EQ(row(0)->nameLabel()->text(), "Mode 0");
    EXPECT_EQ(page->dividers().size(), page->rows().size()) << "the last mode is not in sight";

    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    settle();
    EXPECT_LE(made(), bound);
    ASSERT_FALSE(page->rows().empty());
    ModeRow* last = page->rows().back();
    EXPECT_EQ(last->nameLabel()->text(), "Mode 9999");
    EXPECT_EQ(page->dividers().size(), page->rows().size() - 1) << "none after the last row";
    click(last->engageButton());
    EXPECT_EQ(engine().activeCustomModeID(), modes.back().id());
    settle();
    EXPECT_EQ(a11y(last->engageButton())->text(QAccessible::Value), "On");

    // Half-way, rows scrolled out serve the modes scrolled in.
    bar->setValue(bar->maximum() / 2);
    settle();
    run(2s);
    EXPECT_LE(made(), bound);
    ASSERT_FALSE(page->rows().empty());
    EXPECT_NE(page->rows().front()->nameLabel()->text(), "Mode 0");
    for (ModeRow* shown : page->rows()) EXPECT_EQ(a11y(shown->engageButton())->text(QAccessible::Value), "Off");
}

// Delete asks first; Esc deletes nothing; Delete removes the mode, and
// deleting the active one brings back the balanced preset.
TEST_F(ModesViewTest, DeleteAsksFirst) {
    start();
    click(page->starterButtons()[0]);
    click(row(0)->engageButton());
    settle();
    click(page->addButton());
    ModeEditorSheet* sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    typeName(sheet, "Quiet <b>night</b>");
    click(sheet->saveButton());
    ASSERT_EQ(engine().customModes().size(), 2u);
    const CustomMode gaming = engine().customModes()[0];
    const CustomMode quiet = engine().customModes()[1];

    click(row(1)->deleteButton());
    auto* box = modal<ConfirmationSheet>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(page->pendingDelete(), quiet);
    EXPECT_EQ(box->title(), "Delete this mode?");
    EXPECT_EQ(box->message(),
              QStringLiteral("\u201CQuiet <b>night</b>\u201D will be removed. This can't be undone."));
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    const std::size_t writes = writesTo(kModesKey);
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_EQ(modal<QWidget>(), nullptr);
    EXPECT_FALSE(page->pendingDelete());
    EXPECT_EQ(engine().customModes().size(), 2u);
    EXPECT_EQ(writesTo(kModesKey), writes);

    // Return picks Cancel too; only Delete removes.
    click(row(1)->deleteButton());
    box = modal<ConfirmationSheet>();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_EQ(engine().customModes().size(), 2u);
    click(row(1)->deleteButton());
    box = modal<ConfirmationSheet>();
    ASSERT_NE(box, nullptr);
    QAbstractButton* remove = box->actionButton();
    EXPECT_EQ(remove->text(), "Delete");
    EXPECT_EQ(box->cancelButton()->text(), "Cancel");
    click(remove);
    EXPECT_EQ(modal<QWidget>(), nullptr);
    EXPECT_FALSE(page->pendingDelete());
    EXPECT_EQ(engine().customModes(), std::vector<CustomMode>{gaming});
    EXPECT_EQ(storedModes(), std::vector<CustomMode>{gaming});
    EXPECT_EQ(engine().activeCustomModeID(), gaming.id());  // not the active one
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_TRUE(page->dividers().empty());

    click(row(0)->deleteButton());
    box = modal<ConfirmationSheet>();
    ASSERT_NE(box, nullptr);
    click(box->actionButton());
    EXPECT_TRUE(engine().customModes().empty());
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_TRUE(page->rows().empty());
}

// Where the focus is after a sheet of the page closes, as the page's window
// will give it once active again: on the button that opened a cancelled sheet
// (clicked with the mouse, which leaves no focus of its own), and on the
// list after a save or a delete: the saved mode's row, brought into sight,
// or the row that took the deleted one's place; none left, the add button.
TEST_F(ModesViewTest, TheFocusGoesBackToTheOpenerOrOntoTheList) {
    start();
    page->resize(720, 420);
    settle();
    const auto focus = [&] { return page->window()->focusWidget(); };
    const auto rowOf = [&](const Uuid& id) -> ModeRow* {
        for (ModeRow* r : page->rows()) {
            if (r->modeID() == id && r->isVisible()) return r;
        }
        return nullptr;
    };
    const auto inSight = [&](QWidget* w) {
        QWidget* viewport = page->scrollArea()->viewport();
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };

    // The first mode, from the empty state's button.
    click(page->newModeButton());
    ModeEditorSheet* sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    typeName(sheet, "First");
    click(sheet->saveButton());
    ASSERT_EQ(engine().customModes().size(), 1u);
    ASSERT_NE(rowOf(engine().customModes()[0].id()), nullptr);
    EXPECT_EQ(focus(), rowOf(engine().customModes()[0].id())->engageButton()) << test::describeControl(focus());

    // More modes than the page shows; the last one saved is brought into sight.
    for (const char* name : {"Second", "Third", "Fourth", "Fifth", "Sixth"}) {
        sheet = openNewEditor();
        ASSERT_NE(sheet, nullptr);
        typeName(sheet, QString::fromLatin1(name));
        click(sheet->saveButton());
    }
    const std::vector<CustomMode> modes = engine().customModes();
    ASSERT_EQ(modes.size(), 6u);
    ModeRow* last = rowOf(modes.back().id());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(focus(), last->engageButton()) << test::describeControl(focus());
    EXPECT_TRUE(inSight(last));

    // Cancelled, the editor and the delete question give the focus back to their button.
    page->scrollToRow(1);
    settle();
    click(rowOf(modes[1].id())->editButton());
    ASSERT_NE(modal<ModeEditorSheet>(), nullptr);
    QTest::keyClick(modal<ModeEditorSheet>(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(focus(), rowOf(modes[1].id())->editButton()) << test::describeControl(focus());
    click(rowOf(modes[1].id())->deleteButton());
    ASSERT_NE(modal<ConfirmationSheet>(), nullptr);
    QTest::keyClick(modal<ConfirmationSheet>(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(focus(), rowOf(modes[1].id())->deleteButton()) << test::describeControl(focus());

    // An edit saved: its own row.
    click(rowOf(modes[1].id())->editButton());
    typeName(modal<ModeEditorSheet>(), "Second, later");
    click(modal<ModeEditorSheet>()->saveButton());
    EXPECT_EQ(focus(), rowOf(modes[1].id())->engageButton()) << test::describeControl(focus());

    // Deleted: the next row, the one before for the last, then the add button.
    const auto remove = [&](const Uuid& id) {
        page->scrollToRow(std::size_t(std::find_if(engine().customModes().begin(), engine().customModes().end(),
                                                   [&](const CustomMode& m) { return m.id() == id; }) -
                                      engine().customModes().begin()));
        settle();
        ASSERT_NE(rowOf(id), nullptr);
        click(rowOf(id)->deleteButton());
        ASSERT_NE(modal<ConfirmationSheet>(), nullptr);
        click(modal<ConfirmationSheet>()->actionButton());
    };
    remove(modes[1].id());
    ASSERT_NE(rowOf(modes[2].id()), nullptr);
    EXPECT_EQ(focus(), rowOf(modes[2].id())->engageButton()) << test::describeControl(focus());
    remove(modes[5].id());
    ASSERT_NE(rowOf(modes[4].id()), nullptr);
    EXPECT_EQ(focus(), rowOf(modes[4].id())->engageButton()) << test::describeControl(focus());
    for (const std::size_t i : {0u, 2u, 3u}) remove(modes[i].id());
    remove(modes[4].id());
    EXPECT_TRUE(engine().customModes().empty());
    EXPECT_EQ(focus(), page->addButton()) << test::describeControl(focus());
}

// A mode whose trigger and display sensors are not listed today: the pickers
// show them as such, and saving a new name keeps both.
TEST_F(ModesViewTest, AStoredSensorNotListedTodayIsKeptThroughAnEdit) {
    start();
    const CustomMode old(Uuid::random(), "Old rig", "flame.fill", ModeSpeed::floor(0.3), ModeSensor::sensor("Tgone"),
                         ModeSensor::sensor("Tlost"));
    engine().addCustomMode(old);
    settle();
    EXPECT_EQ(row(0)->sensorLabel()->text(), "Sensor");
    EXPECT_EQ(row(0)->temperatureLabel()->text(), "\u2014");
    click(row(0)->editButton());
    ModeEditorSheet* sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->triggerPicker()->currentText(), "Tgone (unavailable)");
    EXPECT_EQ(sheet->displayPicker()->currentText(), "Tlost (unavailable)");
    typeName(sheet, "Older rig");
    run(2s);  // new readings meanwhile change nothing in the pickers
    EXPECT_EQ(sheet->triggerPicker()->currentText(), "Tgone (unavailable)");
    // Dimmed, it still reads on the picker's face over the sheet's backdrop,
    // also once the desktop turns dark (and back) while the sheet is open.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        settle();
        ThemedComboBox* picker = sheet->triggerPicker();
        const QImage face =
            test::renderOn(*picker, (dark ? Theme::kPalestDarkBackdrop : Theme::kDimmestLightBackdrop).color());
        const QRect text = picker->textRect().toRect();
        const QRgb ground = face.pixel(text.right() - 2, text.center().y());
        double strongest = 1;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x < text.left() + 40; ++x) {
                const auto lum = [](QRgb p) {
                    return Theme::relativeLuminance(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0);
                };
                strongest = std::max(strongest, Theme::contrastRatio(lum(face.pixel(x, y)), lum(ground)));
            }
        }
        EXPECT_GE(strongest, 4.5);
    }
    click(sheet->saveButton());
    ASSERT_EQ(engine().customModes().size(), 1u);
    const CustomMode saved = engine().customModes()[0];
    EXPECT_EQ(saved.name, "Older rig");
    EXPECT_EQ(saved.controlSensor, ModeSensor::sensor("Tgone"));
    EXPECT_EQ(saved.displaySensor, ModeSensor::sensor("Tlost"));
    EXPECT_EQ(storedModes(), engine().customModes());
}

// The editor's dimmed texts (captions, notes, the speed's word, the segment
// not chosen, Cancel) lie on the sheet's backdrop with no glass under them:
// each reads 4.5:1 on the dimmest light and the palest dark backdrop.
TEST_F(ModesViewTest, TheEditorsDimmedTextsReadOnItsBackdrop) {
    start();
    ModeEditorSheet* sheet = openNewEditor();
    ASSERT_NE(sheet, nullptr);
    const auto lum = [](QRgb p) { return Theme::relativeLuminance(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0); };
    // The strongest contrast in `area` of `image` against its pixel at `groundAt`.
    const auto strongest = [&](const QImage& image, const QRect& area, QPoint groundAt) {
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                best = std::max(best, Theme::contrastRatio(lum(image.pixel(x, y)), lum(image.pixel(groundAt))));
            }
        }
        return best;
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        settle();
        const QColor ground = (dark ? Theme::kPalestDarkBackdrop : Theme::kDimmestLightBackdrop).color();
        std::vector<QWidget*> texts{sheet->cancelButton()};
        for (ThemedLabel* label : sheet->findChildren<ThemedLabel*>()) {
            if (label->isVisibleTo(sheet) && !label->text().isEmpty()) texts.push_back(label);
        }
        ASSERT_GE(texts.size(), 8u);
        for (QWidget* text : texts) {
            const QImage image = test::renderOn(*text, ground);
            EXPECT_GE(strongest(image, image.rect(), QPoint(0, 0)), 4.5) << text->metaObject()->className() << " "
                                                                          << text->accessibleName().toStdString();
        }
        SegmentedPicker* style = sheet->speedStylePicker();
        const QImage image = test::renderOn(*style, ground);
        const QRect unchosen = style->segment(1 - style->currentIndex())->geometry();
        EXPECT_GE(strongest(image, unchosen, QPoint(unchosen.left() + 3, unchosen.center().y())), 4.5)
            << "the segment not chosen";
    }
}

// The engine tells of the new active mode inside the click; whatever changes
// the list then (here, the clicked mode deleted and the other renamed by
// someone listening), the row under the click is never deleted inside its
// own signal and the other row is updated in place.
TEST_F(ModesViewTest, EngagingWhileTheListChangesRunsClean) {
    start();
    click(page->starterButtons()[0]);
    engine().addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::recordingTemplate()));
    settle();
    ASSERT_EQ(page->rows().size(), 2u);
    ModeRow* clicked = row(0);
    ModeRow* other = row(1);
    const Uuid clickedID = clicked->modeID();
    CustomMode renamed = engine().customModes()[1];
    renamed.name = "Renamed";
    QObject listener;
    engine().activeCustomModeID.onChange(&listener, [&] {
        if (engine().activeCustomModeID() != clickedID) return;
        engine().updateCustomMode(renamed);
        engine().deleteCustomMode(clickedID);
    });
    QPointer<ModeRow> watch = clicked;
    click(clicked->engageButton());
    EXPECT_EQ(engine().customModes(), std::vector<CustomMode>{renamed});
    EXPECT_EQ(engine().activePreset(), FanPreset::auto_);
    settle();
    EXPECT_TRUE(watch.isNull());  // deleted later, not inside its click
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(row(0), other);
    EXPECT_EQ(row(0)->nameLabel()->text(), "Renamed");

    // Clicks on every row in the same turn as list changes.
    engine().addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::renderingTemplate()));
    click(row(0)->engageButton());
    engine().deleteCustomMode(renamed.id());
    settle();
    run(1s);
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(row(0)->nameLabel()->text(), "Rendering");
}

// Without fans: the notice, rows that cannot engage (dimmed, with the reason
// as their tooltip); adding, editing and deleting still work.
TEST_F(ModesViewTest, AMacWithoutFans) {
    start(false, "laptop-fanless");
    ASSERT_TRUE(engine().fans().empty());
    EXPECT_TRUE(page->fanlessNotice()->isVisible());
    EXPECT_EQ(page->fanlessNotice()->text(), "This Mac has no controllable fans.");
    EXPECT_TRUE(page->addButton()->isEnabled());
    click(page->starterButtons()[2]);
    ASSERT_EQ(page->rows().size(), 1u);
    AccessibleButton* engage = row(0)->engageButton();
    EXPECT_FALSE(engage->isEnabled());
    EXPECT_EQ(engage->toolTip(), "This Mac has no controllable fans.");
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(engage->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.4);
    QTest::mouseClick(engage, Qt::LeftButton, {}, engage->rect().center());
    settle();
    EXPECT_EQ(engine().activeCustomModeID(), std::nullopt);

    EXPECT_TRUE(row(0)->editButton()->isEnabled());
    click(row(0)->editButton());
    ModeEditorSheet* sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    typeName(sheet, "Render");
    click(sheet->saveButton());
    EXPECT_EQ(engine().customModes()[0].name, "Render");
    // After a save or a delete the focus is on the list's row: the first of
    // its controls that acts, the engage button being off.
    EXPECT_EQ(page->window()->focusWidget(), row(0)->editButton());
    engine().addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::templates().front()));
    settle();
    ASSERT_EQ(page->rows().size(), 2u);
    const Uuid second = engine().customModes()[1].id();
    click(row(0)->deleteButton());
    auto* box = modal<ConfirmationSheet>();
    ASSERT_NE(box, nullptr);
    click(box->actionButton());
    ASSERT_EQ(page->rows().size(), 1u);
    EXPECT_EQ(row(0)->modeID(), second);
    EXPECT_EQ(page->window()->focusWidget(), row(0)->editButton());
    click(row(0)->deleteButton());
    ASSERT_NE(modal<ConfirmationSheet>(), nullptr);
    click(modal<ConfirmationSheet>()->actionButton());
    EXPECT_TRUE(engine().customModes().empty());
}

// Texts and accessibility names as a screen reader reads them; mode names are
// shown as the plain text they are.
TEST_F(ModesViewTest, TextsAndAccessibility) {
    start();
    EXPECT_EQ(page->windowTitle(), "Modes");
    EXPECT_EQ(page->titleLabel()->text(), "Modes");
    EXPECT_EQ(a11y(page->addButton())->text(QAccessible::Name), "Add Mode");
    EXPECT_EQ(page->addButton()->toolTip(), "Add a custom mode");
    EXPECT_EQ(a11y(page->newModeButton())->text(QAccessible::Name), "New Custom Mode\u2026");
    const QStringList names = {"Start from Gaming", "Start from Recording", "Start from Rendering"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* starter = a11y(page->starterButtons()[std::size_t(i)]);
        EXPECT_EQ(starter->role(), QAccessible::Button);
        EXPECT_EQ(starter->text(QAccessible::Name), names[i]);
    }
    EXPECT_EQ(a11y(page->starterButtons()[0])->text(QAccessible::Description),
              "Adds a custom mode named Gaming with a 70 percent fixed");
    const QStringList labels = [&] {
        QStringList texts;
        for (const QLabel* label : page->emptyState()->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }();
    EXPECT_TRUE(labels.contains("No custom modes yet"));
    EXPECT_TRUE(labels.contains("A custom mode is one tap for a fan speed you pick. Gaming holds the fans at 70%. "
                                "Start from a template, or build your own."));
    EXPECT_TRUE(labels.contains("70% fixed"));
    EXPECT_TRUE(labels.contains("25% minimum"));

    engine().useFahrenheit.assign(false);
    engine().preciseTemperatures.assign(true);
    engine().addCustomMode(CustomMode(Uuid::random(), "<i>Loud</i> & fast", "bolt.fill", ModeSpeed::floor(0.125),
                                      ModeSensor::source(ControlSource::hottest)));
    settle();
    ModeRow* line = row(0);
    // A label drawn inside the engage button keeps its own colour (the secondary one).
    line->grab();
    EXPECT_EQ(line->speedLabel()->palette().color(line->speedLabel()->foregroundRole()), SystemColor::secondary().light);
    EXPECT_EQ(line->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->nameLabel()->text(), "<i>Loud</i> & fast");
    QAccessibleInterface* engage = a11y(line->engageButton());
    EXPECT_EQ(engage->role(), QAccessible::Button);
    EXPECT_TRUE(engage->state().checkable);
    EXPECT_FALSE(engage->state().checked);
    EXPECT_EQ(engage->text(QAccessible::Name), "<i>Loud</i> & fast");
    EXPECT_EQ(engage->text(QAccessible::Value), "Off");
    const QString temperature = line->temperatureLabel()->text();
    EXPECT_TRUE(temperature.endsWith("\u00B0C")) << temperature.toStdString();
    EXPECT_EQ(engage->text(QAccessible::Description), "Min 13%. Hottest Sensor, " + temperature + ".");
    EXPECT_EQ(a11y(line->editButton())->text(QAccessible::Name), "Edit <i>Loud</i> & fast");
    EXPECT_EQ(a11y(line->deleteButton())->text(QAccessible::Name), "Delete <i>Loud</i> & fast");
    engage->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(a11y(line->engageButton())->text(QAccessible::Value), "On");

    click(line->editButton());
    ModeEditorSheet* sheet = modal<ModeEditorSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Edit Mode");
    EXPECT_EQ(a11y(sheet->symbolSwatches()[4])->text(QAccessible::Name), "bolt fill");
    EXPECT_TRUE(a11y(sheet->symbolSwatches()[4])->state().selected);
    EXPECT_FALSE(a11y(sheet->symbolSwatches()[0])->state().selected);
    EXPECT_EQ(a11y(sheet->speedSlider())->text(QAccessible::Name), "Minimum speed");
    EXPECT_EQ(a11y(sheet->speedSlider())->text(QAccessible::Value), "13%");
    EXPECT_EQ(sheet->percentReadout()->accessibleName(), "13%");
    EXPECT_EQ(a11y(sheet->speedStylePicker()->segment(1))->role(), QAccessible::RadioButton);
    // Each picker is labelled by its caption.
    for (const auto& [picker, name] : {std::pair{sheet->triggerPicker(), "Trigger Sensor"},
                                       std::pair{sheet->displayPicker(), "Display Sensor"}}) {
        const auto labels = a11y(picker)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), name);
        EXPECT_EQ(picker->accessibleName(), name);
    }
    EXPECT_EQ(a11y(sheet->mainReadoutToggle())->text(QAccessible::Name),
              "Also show this on the Dashboard and menu bar");
    EXPECT_EQ(sheet->speedCaptionLabel()->text(),
              "Fans never drop below this. They still speed up if your Mac gets hot.");
    EXPECT_LE(sheet->height(), ModeEditorSheet::maximumHeight);
    EXPECT_EQ(sheet->width(), ModeEditorSheet::sheetWidth);
    click(sheet->cancelButton());
}

// The editor follows its form, New and Edit alike: it opens as tall as the
// form, and when switching the speed style rewraps the caption beneath the
// slider, the sheet grows or shrinks with it, with no scroll bar in sight.
// Past its cap it stops growing and scrolls, and its scroll bar floats in the
// margin beside the form, which stays where it was.
// The editor's symbol swatches wear the focus ring when the keyboard
// reaches them, the chosen one too: inside its accent selection ring, in a
// colour that stands apart from the accent.
TEST_F(ModesViewTest, AChosenSymbolSwatchShowsItsFocusToo) {
    start();
    ModeEditorSheet* sheet = openNewEditor();
    ASSERT_NE(sheet, nullptr);
    const auto chosen = std::find_if(sheet->symbolSwatches().begin(), sheet->symbolSwatches().end(),
                                     [](AccessibleButton* b) { return b->accessibleSelected().value_or(false); });
    ASSERT_NE(chosen, sheet->symbolSwatches().end());
    test::pressAKeyIn(*sheet);
    for (AccessibleButton* swatch : {*chosen, sheet->symbolSwatches().back()}) {
        SCOPED_TRACE(swatch->accessibleLabel().toStdString());
        sheet->nameField()->setFocus(Qt::OtherFocusReason);
        const QImage before = test::renderOn(*swatch, test::ringGround(false));
        swatch->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::ringShows(swatch));
        const QImage after = test::renderOn(*swatch, test::ringGround(false));
        // Down the middle, from the top edge to the glyph: the ring changes it 3:1 somewhere.
        const QRect band(swatch->width() / 2 - 1, 0, 3, 6);
        EXPECT_GE(test::strongestChange(before, after, band), 3.0);
    }
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
}

TEST_F(ModesViewTest, TheEditorFollowsItsFormAndItsScrollBarMovesNothing) {
    start();
    // A window with room for the whole form: the sheet is never taller than its window.
    page->resize(720, ModeEditorSheet::maximumHeight + 100);
    engine().addCustomMode(CustomMode(Uuid::random(), "Render", "bolt.fill", ModeSpeed::fixed(0.4),
                                      ModeSensor::sensor("Tgone"), ModeSensor::sensor("Tlost")));
    settle();
    const auto shownBar = [](QWidget* sheet) -> QScrollBar* {
        for (QScrollBar* bar : sheet->findChildren<QScrollBar*>()) {
            if (bar->isVisible()) return bar;
        }
        return nullptr;
    };
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "Edit" : "New");
        if (editing) {
            click(row(0)->editButton());
        } else {
            click(page->addButton());
        }
        ModeEditorSheet* sheet = modal<ModeEditorSheet>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        settle();
        auto* area = sheet->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        const QLayout* form = area->widget()->layout();
        // The least height at which the form shows whole, above the buttons.
        const auto needed = [&] {
            return std::max(form->totalMinimumSize().height(), form->totalHeightForWidth(sheet->width())) +
                   sheet->buttonBar()->height();
        };
        const auto fitsWithoutABar = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(shownBar(sheet), nullptr);
            EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
            EXPECT_LE(sheet->height(), ModeEditorSheet::maximumHeight);
            EXPECT_EQ(sheet->height(), needed());
            EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize()) << "its size is the form's, not the user's";
        };
        fitsWithoutABar("opened");

        // Fixed, then Minimum (the edited mode opens on Fixed): one caption
        // takes one line, the other two, and the form keeps the room of the
        // taller, so the sheet, Cancel and Save stay where they were.
        const int fixedIndex = 1;
        const int minimumIndex = 0;
        const auto where = [&] {
            std::vector<QRect> places{sheet->geometry()};
            for (QWidget* part : std::initializer_list<QWidget*>{sheet->speedCaptionLabel(), sheet->triggerPicker(),
                                                                sheet->cancelButton(), sheet->saveButton()}) {
                places.emplace_back(part->mapTo(sheet, QPoint()), part->size());
            }
            return places;
        };
        const std::vector<QRect> opened = where();
        std::vector<int> captionLines;
        for (const int style : {editing ? minimumIndex : fixedIndex, editing ? fixedIndex : minimumIndex,
                                minimumIndex, fixedIndex}) {
            click(sheet->speedStylePicker()->segment(style));
            SCOPED_TRACE(style == fixedIndex ? "Fixed" : "Minimum");
            fitsWithoutABar("switched");
            EXPECT_EQ(where(), opened);
            ThemedLabel* caption = sheet->speedCaptionLabel();
            const QFontMetrics metrics = caption->fontMetrics();
            const QRect text = metrics.boundingRect(caption->contentsRect(), Qt::TextWordWrap, caption->text());
            EXPECT_LE(text.height(), caption->contentsRect().height()) << "the caption shows whole";
            captionLines.push_back((text.height() + metrics.leading()) / metrics.lineSpacing());
        }
        EXPECT_NE(captionLines[0], captionLines[1]) << "one caption wraps, the other not";

        if (editing) {
            // A form taller than the cap: the sheet stops at its cap and the
            // form scrolls, its column where it stood.
            const QPoint nameAt = sheet->nameField()->mapTo(sheet, QPoint());
            auto* tall = new QWidget;
            tall->setFixedHeight(ModeEditorSheet::maximumHeight);
            area->widget()->layout()->addWidget(tall);
            settle();
            EXPECT_EQ(sheet->height(), ModeEditorSheet::maximumHeight);
            EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());
            QScrollBar* bar = shownBar(sheet);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar, sheet->scrollBar());
            EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(sheet->nameField()->mapTo(sheet, QPoint()), nameAt) << "the bar pushes nothing aside";
            const QRect barRect(bar->mapTo(sheet, QPoint()), bar->size());
            EXPECT_GE(barRect.left(), nameAt.x() + sheet->nameField()->width()) << "the bar stays in the margin";
            EXPECT_LE(barRect.right(), sheet->width() - 1);
            // The bar scrolls the form, and the wheel moves the bar.
            bar->setValue(bar->maximum());
            settle();
            EXPECT_LT(sheet->nameField()->mapTo(sheet, QPoint()).y(), nameAt.y());
            ASSERT_TRUE(test::turnWheel(area->viewport(), 1));
            settle();
            EXPECT_LT(bar->value(), bar->maximum());
            // The form short again: the bar goes and the sheet fits it.
            delete tall;
            settle();
            fitsWithoutABar("short again");
        }
        click(sheet->cancelButton());
    }
}

// The editor's sensor pickers are pop-up buttons: at the column's leading
// edge, as wide as their longest entry, every entry whole; a sensor name
// longer than the column has room for widens them to the column and no
// further, and only that entry is cut. The sheet keeps its width.
TEST_F(ModesViewTest, TheEditorsPickersAreAsWideAsTheirLongestEntry) {
    start();
    ModeEditorSheet* sheet = openNewEditor();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    settle();
    const auto leadingEdge = [&](QWidget* w) { return w->mapTo(sheet, QPoint()).x(); };
    for (ThemedComboBox* picker : {sheet->triggerPicker(), sheet->displayPicker()}) {
        SCOPED_TRACE(picker->accessibleName().toStdString());
        EXPECT_LT(picker->width(), ModeEditorSheet::columnWidth) << "not stretched across the column";
        EXPECT_EQ(picker->width(), picker->sizeHint().width());
        EXPECT_EQ(leadingEdge(picker), leadingEdge(sheet->nameField()));
        picker->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < picker->count(); ++i) {
            pick(picker, i);
            ASSERT_EQ(picker->currentIndex(), i);
            EXPECT_EQ(picker->shownText().toStdString(), picker->itemText(i).toStdString());
        }
    }

    std::vector<DeviceSensorReading> sensors = engine().deviceSensorsDisplay();
    const std::string longName = "Thunderbolt Right Proximity of the Second Display Adapter Board";
    sensors.push_back({"Tlong", longName, "cpu", 40.0});
    TrackedTestAccess::assign(engine().deviceSensorsDisplay, sensors);
    settle();
    ThemedComboBox* trigger = sheet->triggerPicker();
    EXPECT_EQ(trigger->width(), ModeEditorSheet::columnWidth);
    EXPECT_EQ(leadingEdge(trigger), leadingEdge(sheet->nameField()));
    EXPECT_EQ(sheet->width(), ModeEditorSheet::sheetWidth);
    trigger->setFocus(Qt::TabFocusReason);
    pick(trigger, trigger->count() - 1);
    EXPECT_NE(trigger->shownText().toStdString(), longName);
    EXPECT_TRUE(trigger->shownText().endsWith(QChar(0x2026)));
    pick(trigger, trigger->count() - 2);
    EXPECT_EQ(trigger->shownText(), trigger->itemText(trigger->count() - 2));
    click(sheet->cancelButton());
}

// The wheel over the editor scrolls it and leaves the draft as it is, over
// the sensor pickers and the speed slider alike; a picker the user has
// focused takes the wheel as ever.
TEST_F(ModesViewTest, TheWheelScrollsTheEditorAndChangesOnlyAFocusedPicker) {
    start();
    ModeEditorSheet* sheet = openNewEditor();
    ASSERT_NE(sheet, nullptr);
    // A form taller than the sheet can grow, so that it scrolls.
    auto* tall = new QWidget;
    tall->setFixedHeight(ModeEditorSheet::maximumHeight);
    sheet->findChild<QScrollArea*>()->widget()->layout()->addWidget(tall);
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto* area = sheet->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_TRUE(sheet->nameField()->hasFocus());

    for (QWidget* control : std::initializer_list<QWidget*>{sheet->triggerPicker(), sheet->displayPicker(),
                                                            sheet->speedSlider()}) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        test::bringToMiddle(area, control);
        const ModeEditorDraft before = sheet->draft();
        const int scrolled = bar->value();
        ASSERT_TRUE(test::turnWheel(control, test::notchWithRoom(area)));
        settle();
        EXPECT_EQ(sheet->draft(), before);
        EXPECT_NE(bar->value(), scrolled) << "the sheet scrolls";
        EXPECT_TRUE(sheet->nameField()->hasFocus()) << "the wheel moves no focus";
    }

    QComboBox* trigger = sheet->triggerPicker();
    test::bringToMiddle(area, trigger);
    trigger->setFocus(Qt::TabFocusReason);
    const int scrolled = bar->value();
    ASSERT_TRUE(test::turnWheel(trigger, -1));
    settle();
    EXPECT_EQ(trigger->currentIndex(), 1);
    EXPECT_NE(sheet->draft().controlSensor, ModeSensor::source(ControlSource::hottest));
    EXPECT_EQ(bar->value(), scrolled);
    click(sheet->cancelButton());
}

// Return saves whichever control has the focus, as the setup's Return
// presses its primary button, but a button: on Cancel it cancels; Space
// still acts on the focused control; with Save disabled Return does nothing;
// and Return in an open drop-down list picks its entry and saves nothing.
TEST_F(ModesViewTest, ReturnSavesFromEveryControlAndAnOpenListKeepsItsOwn) {
    start();
    const auto returnIn = [](QWidget* control) {
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        QTest::keyClick(control->window()->windowHandle(), Qt::Key_Return);
        settle();
    };
    struct Case {
        const char* name;
        std::function<QWidget*(ModeEditorSheet*)> control;
    };
    const Case cases[] = {
        {"name field", [](ModeEditorSheet* s) -> QWidget* { return s->nameField(); }},
        {"symbol swatch", [](ModeEditorSheet* s) -> QWidget* { return s->symbolSwatches()[2]; }},
        {"speed style", [](ModeEditorSheet* s) -> QWidget* { return s->speedStylePicker()->segment(1); }},
        {"speed slider", [](ModeEditorSheet* s) -> QWidget* { return s->speedSlider(); }},
        {"trigger picker", [](ModeEditorSheet* s) -> QWidget* { return s->triggerPicker(); }},
        {"display picker", [](ModeEditorSheet* s) -> QWidget* { return s->displayPicker(); }},
        {"main readout", [](ModeEditorSheet* s) -> QWidget* { return s->mainReadoutToggle(); }},
    };
    std::size_t saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ModeEditorSheet> sheet = openNewEditor();
        ASSERT_FALSE(sheet.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        typeName(sheet, QString::fromLatin1(c.name));
        const ModeEditorDraft draft = sheet->draft();
        returnIn(c.control(sheet));
        EXPECT_TRUE(sheet.isNull() || !sheet->isVisible()) << "Return saved and closed the sheet";
        ASSERT_EQ(engine().customModes().size(), ++saved);
        EXPECT_EQ(engine().customModes().back(), draft.finished()) << "saved as it was, the focused control untouched";
    }

    // A focused button is the one Return presses: Cancel cancels.
    QPointer<ModeEditorSheet> cancelled = openNewEditor();
    ASSERT_FALSE(cancelled.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowActive(cancelled));
    typeName(cancelled, QStringLiteral("Cancelled"));
    returnIn(cancelled->cancelButton());
    EXPECT_TRUE(cancelled.isNull() || !cancelled->isVisible()) << "Return on Cancel closed the sheet";
    EXPECT_EQ(engine().customModes().size(), saved) << "and saved nothing";

    ModeEditorSheet* sheet = openNewEditor();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // Save disabled: Return leaves the sheet open and adds nothing.
    returnIn(sheet->nameField());
    EXPECT_EQ(modal<ModeEditorSheet>(), sheet);
    EXPECT_EQ(engine().customModes().size(), saved);
    typeName(sheet, "Keys");
    // Space acts on the focused control and saves nothing.
    sheet->mainReadoutToggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(sheet->draft().drivesMainReadout);
    EXPECT_EQ(modal<ModeEditorSheet>(), sheet);

    // An open list: Down and Return pick the next entry; the sheet stays open.
    ThemedComboBox* trigger = sheet->triggerPicker();
    trigger->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(trigger->currentIndex(), 0);
    trigger->showPopup();
    ASSERT_TRUE(test::pumpUntil([&] { return trigger->popupWindow()->isVisible(); }));
    QTest::keyClick(static_cast<QWidget*>(trigger->view()), Qt::Key_Down);
    QPointer<ModeEditorSheet> open = sheet;
    QTest::keyClick(static_cast<QWidget*>(trigger->view()), Qt::Key_Return);
    settle();
    ASSERT_FALSE(open.isNull());
    ASSERT_EQ(modal<ModeEditorSheet>(), sheet) << "nothing was saved";
    EXPECT_FALSE(trigger->popupWindow()->isVisible());
    EXPECT_EQ(trigger->currentIndex(), 1) << "the list took its Return";
    EXPECT_EQ(engine().customModes().size(), saved);
    // Closed again, Return saves the pick.
    // Offscreen, the closed list stays the active window; a desktop hands the sheet back.
    QApplication::setActiveWindow(sheet);
    const ModeEditorDraft draft = sheet->draft();
    EXPECT_NE(draft.controlSensor, ModeSensor::source(ControlSource::hottest));
    returnIn(trigger);
    ASSERT_EQ(engine().customModes().size(), saved + 1);
    EXPECT_EQ(engine().customModes().back(), draft.finished());
    EXPECT_TRUE(engine().customModes().back().drivesMainReadout);
}

}  // namespace
}  // namespace brevanto
