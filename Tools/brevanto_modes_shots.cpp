// Renders the Modes page and its dialogs, in the light and the dark
// appearance, to PNG files for review:
//
//   brevanto-modes-shots FOLDER
//
// The engine runs on the simulated laptop with two fans under a manual clock
// (half a minute of a fixed load, so the readings are the same on every run),
// its helper connected, with settings kept in memory and its files in a
// temporary folder. Each picture is staged as a user gets there: modes are
// the engine's own, the dialogs open from the page's buttons, and the
// editor's controls take clicks, the wheel and keys; every picture starts
// with no input remembered, so no focus ring of an earlier one shows. Writes,
// for each appearance, at the sizes they are shown:
//   modes-empty-*.png    the page without modes, over the backdrop
//   modes-list-*.png     the page with modes, one of them active, one whose
//                        sensor is not there, one with a long name
//   modes-narrow-*.png   the same in a narrow window
//   modes-fanless-*.png  the page on a Mac without fans
//   mode-new-*.png       the editor for a new mode, from the "+" button: its
//                        form taller than the window lets the sheet be, so it
//                        scrolls, its bar in the margin
//   mode-new-scrolled-*.png  the same scrolled by the wheel to its end
//   mode-new-picker-open-*.png  the same with its check box clicked on and the
//                        trigger picker's list open, the pointer on an entry
//   mode-new-display-open-*.png  the display picker's list as it opens, longer
//                        than the screen
//   mode-new-picker-focused-*.png  the trigger picker reached with Tab
//   mode-edit-*.png      the editor for a mode whose sensors are not listed
//   mode-edit-minimum-*.png  the same switched from Fixed to Minimum
//   mode-edit-long-sensor-*.png  the editor for a mode whose trigger sensor has a name
//                        longer than the column
//   mode-edit-long-sensor-open-*.png  the same with the trigger picker's list open
//   mode-delete-*.png    the delete question
#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Modes/ModesViewPresenter.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UserNotificationCenter.h"
#include "ShotTool.h"

namespace {

using namespace brevanto;
using namespace std::chrono_literals;

const char* kUsage =
    "usage: brevanto-modes-shots FOLDER\n"
    "  Writes the Modes page and its dialogs, light and dark, as PNG files into FOLDER.\n";

constexpr QSize kPageSize(760, 640);

// The engine on one simulated Mac, started, warmed for half a minute under a
// fixed load.
struct Machine : shots::ShotMachine {
    explicit Machine(const std::string& profile) : ShotMachine(profile) {
        engine().start();
        mac().setLoad(0.85, 0.6);
        run(30s);
    }
    static void settle() { shots::pumpUntil([] { return false; }, 40); }
};

// The page over the window's backdrop, at the size of the main window's content.
struct Window {
    std::unique_ptr<AmbientBackdrop> root = std::make_unique<AmbientBackdrop>();
    ModesView* page;

    explicit Window(BrevantoEngine& engine) {
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new ModesView(engine, root.get());
        layout->addWidget(page);
        root->resize(kPageSize);
        root->show();
        settleMotion();
    }
    void settleMotion() {
        Machine::settle();
        auto clock = std::static_pointer_cast<ManualClock>(Theme::animationClock());
        clock->advance(2s);
        for (ModeRow* row : page->rows()) row->tick();
        Machine::settle();
    }
};

bool save(const QImage& image, const QString& folder, const QString& name) {
    return shots::save(image, folder, name, "brevanto-modes-shots");
}

QImage grabDialog(QWidget* dialog) {
    Machine::settle();
    auto clock = std::static_pointer_cast<ManualClock>(Theme::animationClock());
    clock->advance(2s);
    Machine::settle();
    return dialog->grab().toImage();
}

// The dialog with `picker`'s open list over it, where the list's window
// stands on the screen, cut to the list's rounded shape; the list is closed after.
QImage withOpenList(QWidget* dialog, ThemedComboBox* picker) {
    QWidget* list = picker->popupWindow();
    const QImage under = grabDialog(dialog);
    const QImage over = list->grab().toImage();
    const QPoint at = list->mapToGlobal(QPoint(0, 0)) - dialog->mapToGlobal(QPoint(0, 0));
    const QRect both = QRect(QPoint(0, 0), under.size()).united(QRect(at, over.size()));
    QImage image(both.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(-both.topLeft(), under);
    painter.setClipPath(Theme::SurfaceShape::roundedRect(ThemedComboBox::popupRadius)
                            .path(QRectF(QRect(at - both.topLeft(), over.size()))));
    painter.drawImage(at - both.topLeft(), over);
    painter.end();
    picker->hidePopup();
    return image;
}

// A click where a user gives it: the pointer moved onto the middle of
// `widget`, and pressed there.
void click(QWidget* widget) {
    QTest::mouseMove(widget, widget->rect().center());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    Machine::settle();
}

// Opens `picker`'s list with a click on the picker, as a user does, and moves
// the pointer onto its entry `hovered` (none: the pointer stays on the picker).
void openList(ThemedComboBox* picker, std::optional<int> hovered) {
    click(picker);
    if (!hovered) return;
    QAbstractItemView* list = picker->view();
    const QModelIndex entry = list->model()->index(*hovered, 0);
    list->scrollTo(entry);
    QTest::mouseMove(list->viewport(), list->visualRect(entry).center());
    Machine::settle();
}

// The page's row of the mode called `name`.
ModeRow* rowNamed(ModesView& page, const QString& name) {
    for (ModeRow* row : page.rows()) {
        if (row->nameLabel()->text() == name) return row;
    }
    throw std::runtime_error("no row for the mode \"" + name.toStdString() + "\"");
}

// Each picture starts from a clean input: no key of a picture before it
// leaves its focus ring on the next.
void freshInput() {
    FocusRing::forgetInput();
    Machine::settle();
}

bool render(bool dark, const QString& folder) {
    const QString suffix = dark ? "-dark.png" : "-light.png";
    bool ok = true;
    {
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        Window window(engine);
        freshInput();
        ok &= save(window.root->grab().toImage(), folder, "modes-empty" + suffix);

        engine.addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::gamingTemplate()));
        engine.addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::recordingTemplate()));
        const std::vector<DeviceSensorReading> sensors = engine.deviceSensorsDisplay();
        const std::string shown = sensors.size() > 1 ? sensors[1].id : std::string("cpu.avg");
        engine.addCustomMode(CustomMode(Uuid::random(), "Night render with the lid closed and the door shut",
                                        "moon.fill", ModeSpeed::floor(0.125),
                                        ModeSensor::source(ControlSource::cpuPerformance), ModeSensor::sensor(shown)));
        // A mode whose sensors this Mac does not have.
        engine.addCustomMode(CustomMode(Uuid::random(), "Old rig", "chart.bar.fill", ModeSpeed::fixed(0.45),
                                        ModeSensor::sensor("Tgone"), ModeSensor::sensor("Tlost")));
        engine.selectCustomMode(engine.customModes()[0].id());
        machine.run(5s);
        window.settleMotion();
        freshInput();
        ok &= save(window.root->grab().toImage(), folder, "modes-list" + suffix);
        window.root->resize(480, kPageSize.height());
        window.settleMotion();
        freshInput();
        ok &= save(window.root->grab().toImage(), folder, "modes-narrow" + suffix);
        window.root->resize(kPageSize);
        window.settleMotion();

        // The editor for a new mode, opened with the page's "+" button.
        freshInput();
        click(window.page->addButton());
        if (auto* sheet = window.page->editor()) {
            ok &= save(grabDialog(sheet), folder, "mode-new" + suffix);
            // Scrolled by the wheel to the end of its form.
            freshInput();
            QWidget* form = sheet->formArea()->viewport();
            for (int turn = 0; turn < 6; ++turn) {
                QWheelEvent wheel(QPointF(form->rect().center()), QPointF(form->mapToGlobal(form->rect().center())),
                                  QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(form, &wheel);
            }
            ok &= save(grabDialog(sheet), folder, "mode-new-scrolled" + suffix);
            // The check box clicked on, and the trigger picker's list opened
            // with the pointer on an entry other than the current one.
            freshInput();
            click(sheet->mainReadoutToggle());
            openList(sheet->triggerPicker(), 2);
            ok &= save(withOpenList(sheet, sheet->triggerPicker()), folder, "mode-new-picker-open" + suffix);
            // The display picker's list as it opens, the pointer on the picker.
            freshInput();
            openList(sheet->displayPicker(), std::nullopt);
            ok &= save(withOpenList(sheet, sheet->displayPicker()), folder, "mode-new-display-open" + suffix);
            // The trigger picker reached with Tab from the name field: its ring shows.
            freshInput();
            click(sheet->nameField());
            for (int i = 0; i < 40 && QApplication::focusWidget() != sheet->triggerPicker(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            Machine::settle();
            ok &= save(grabDialog(sheet), folder, "mode-new-picker-focused" + suffix);
            click(sheet->cancelButton());
        }
        // The editor for the mode whose sensors are not listed, from its row's edit button.
        freshInput();
        click(rowNamed(*window.page, "Old rig")->editButton());
        if (auto* sheet = window.page->editor()) {
            ok &= save(grabDialog(sheet), folder, "mode-edit" + suffix);
            freshInput();
            click(sheet->speedStylePicker()->segment(0));
            ok &= save(grabDialog(sheet), folder, "mode-edit-minimum" + suffix);
            click(sheet->cancelButton());
        }
        {
            // A sensor whose name is longer than the column, chosen as the
            // trigger. No sensor of the simulated Macs has such a name, so the
            // engine, stopped, is given it in its list of sensors.
            std::vector<DeviceSensorReading> sensors = engine.deviceSensorsDisplay();
            sensors.push_back({"Tlong", "Thunderbolt Right Proximity of the Second Display Adapter Board", "cpu", 41.0});
            const CustomMode longSensor(Uuid::random(), "Dock", "bolt.fill", ModeSpeed::floor(0.3),
                                        ModeSensor::sensor("Tlong"));
            engine.addCustomMode(longSensor);
            engine.stop();
            TrackedTestAccess::assign(engine.deviceSensorsDisplay, sensors);
            window.settleMotion();
            freshInput();
            click(rowNamed(*window.page, "Dock")->editButton());
            if (auto* sheet = window.page->editor()) {
                ok &= save(grabDialog(sheet), folder, "mode-edit-long-sensor" + suffix);
                freshInput();
                openList(sheet->triggerPicker(), std::nullopt);
                ok &= save(withOpenList(sheet, sheet->triggerPicker()), folder, "mode-edit-long-sensor-open" + suffix);
                click(sheet->cancelButton());
            }
        }
        freshInput();
        click(rowNamed(*window.page, "Recording")->deleteButton());
        if (auto* box = window.page->deleteConfirmation()) {
            ok &= save(grabDialog(box), folder, "mode-delete" + suffix);
            box->reject();
        }
        Machine::settle();
    }
    {
        Machine machine("laptop-fanless");
        machine.engine().addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::renderingTemplate()));
        Window window(machine.engine());
        freshInput();
        ok &= save(window.root->grab().toImage(), folder, "modes-fanless" + suffix);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyApplicationFont();  // as the application does at launch
    return shots::renderBothAppearances("brevanto-modes-shots", kUsage, render);
}
