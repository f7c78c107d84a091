// Renders the Modes page and its dialogs, in the light and the dark
// appearance, to PNG files for review:
//
//   brevanto-modes-shots FOLDER
//
// The engine runs on the simulated laptop with two fans under a manual clock
// (half a minute of a fixed load, so the readings are the same on every run),
// its helper connected, with settings kept in memory and its files in a
// temporary folder. Writes, for each appearance, at the sizes they are shown:
//   modes-empty-*.png    the page without modes, over the backdrop
//   modes-list-*.png     the page with modes, one of them active, one whose
//                        sensor is not there, one with a long name
//   modes-narrow-*.png   the same in a narrow window
//   modes-fanless-*.png  the page on a Mac without fans
//   mode-new-*.png       the editor for a new mode
//   mode-new-tall-*.png  the same with its form taller than the sheet's cap:
//                        it scrolls, its bar in the margin
//   mode-new-picker-open-*.png  the same with its check box on and the
//                        trigger picker's list open
//   mode-edit-*.png      the editor for a mode whose sensors are not listed
//   mode-edit-minimum-*.png  the same switched from Fixed to Minimum, whose
//                        caption takes two lines
//   mode-edit-long-sensor-*.png  the editor for a mode whose trigger sensor has a name
//                        longer than the column
//   mode-delete-*.png    the delete question
#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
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

// The dialog with `picker`'s list opened over it, where the list's window
// stands on the screen, cut to the list's rounded shape.
QImage withOpenList(QWidget* dialog, ThemedComboBox* picker) {
    picker->showPopup();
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

bool render(bool dark, const QString& folder) {
    const QString suffix = dark ? "-dark.png" : "-light.png";
    bool ok = true;
    {
        Machine machine("laptop-two-fans");
        BrevantoEngine& engine = machine.engine();
        Window window(engine);
        ok &= save(window.root->grab().toImage(), folder, "modes-empty" + suffix);

        engine.addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::gamingTemplate()));
        engine.addCustomMode(ModesViewPresenter::modeFromTemplate(CustomMode::recordingTemplate()));
        const std::vector<DeviceSensorReading> sensors = engine.deviceSensorsDisplay();
        const std::string shown = sensors.size() > 1 ? sensors[1].id : std::string("cpu.avg");
        engine.addCustomMode(CustomMode(Uuid::random(), "Night render with the lid closed and the door shut",
                                        "moon.fill", ModeSpeed::floor(0.125),
                                        ModeSensor::source(ControlSource::cpuPerformance), ModeSensor::sensor(shown)));
        const CustomMode stale(Uuid::random(), "Old rig", "chart.bar.fill", ModeSpeed::fixed(0.45),
                               ModeSensor::sensor("Tgone"), ModeSensor::sensor("Tlost"));
        engine.addCustomMode(stale);
        engine.selectCustomMode(engine.customModes()[0].id());
        machine.run(5s);
        window.settleMotion();
        ok &= save(window.root->grab().toImage(), folder, "modes-list" + suffix);
        window.root->resize(480, kPageSize.height());
        window.settleMotion();
        ok &= save(window.root->grab().toImage(), folder, "modes-narrow" + suffix);
        window.root->resize(kPageSize);
        window.settleMotion();

        window.page->presentEditor(std::nullopt);
        if (auto* sheet = window.page->editor()) {
            ok &= save(grabDialog(sheet), folder, "mode-new" + suffix);
            // A form taller than the sheet's cap, seen from its top.
            auto* tall = new QWidget;
            tall->setFixedHeight(ModeEditorSheet::maximumHeight);
            QLayout* form = sheet->findChild<QScrollArea*>()->widget()->layout();
            form->addWidget(tall);
            ok &= save(grabDialog(sheet), folder, "mode-new-tall" + suffix);
            delete tall;
            // The same with the check box on and the trigger picker's list open over it.
            sheet->mainReadoutToggle()->click();
            ok &= save(withOpenList(sheet, sheet->triggerPicker()), folder, "mode-new-picker-open" + suffix);
            sheet->reject();
        }
        Machine::settle();
        window.page->presentEditor(stale);
        if (auto* sheet = window.page->editor()) {
            ok &= save(grabDialog(sheet), folder, "mode-edit" + suffix);
            sheet->speedStylePicker()->segment(0)->click();
            ok &= save(grabDialog(sheet), folder, "mode-edit-minimum" + suffix);
            sheet->reject();
        }
        Machine::settle();
        {
            // A sensor whose name is longer than the column, chosen as the trigger.
            std::vector<DeviceSensorReading> sensors = engine.deviceSensorsDisplay();
            sensors.push_back({"Tlong", "Thunderbolt Right Proximity of the Second Display Adapter Board", "cpu", 41.0});
            const CustomMode longSensor(Uuid::random(), "Dock", "bolt.fill", ModeSpeed::floor(0.3),
                                        ModeSensor::sensor("Tlong"));
            engine.stop();
            TrackedTestAccess::assign(engine.deviceSensorsDisplay, sensors);
            window.page->presentEditor(longSensor);
            if (auto* sheet = window.page->editor()) {
                ok &= save(grabDialog(sheet), folder, "mode-edit-long-sensor" + suffix);
                sheet->reject();
            }
            Machine::settle();
        }
        window.page->askToDelete(engine.customModes()[1]);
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
