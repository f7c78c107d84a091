// The Fans card: what it shows for the engine's states (a presenter table) and
// the card itself over the engine on the simulated Mac, used as a user does.
#include "DashboardPageTestSupport.h"

#include <QComboBox>
#include <QLabel>

#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"
#include "BrevantoApp/Views/Dashboard/FanControlModePicker.h"

namespace brevanto {
namespace {

namespace Presenter = DashboardFanModulePresenter;
using namespace std::chrono_literals;
using Warning = FanHealthMonitor::Warning;

FanStatus fan(int id) {
    FanStatus f;
    f.id = id;
    f.currentRPM = 2000;
    f.minRPM = 1200;
    f.maxRPM = 6000;
    return f;
}

TEST(DashboardFanModulePresenterTest, WhatTheCardShowsForTheEnginesStates) {
    Presenter::Inputs twoFans;
    twoFans.fans = {{1, fan(1)}, {0, fan(0)}};
    twoFans.smcAvailable = true;
    twoFans.helperConnected = true;
    twoFans.drivingStatus = "Balanced curve";

    DashboardFanModuleState s = Presenter::present(twoFans);
    EXPECT_TRUE(s.hasFans);
    EXPECT_TRUE(s.showsDustCycleControl);
    EXPECT_EQ(s.gaugeIDs, (std::vector<int>{0, 1}));
    EXPECT_EQ(s.basedOnNote, std::nullopt);

    Presenter::Inputs waiting = twoFans;
    waiting.helperConnected = false;
    EXPECT_FALSE(Presenter::present(waiting).showsDustCycleControl) << "fans, but no helper";

    // Badges: only for fans that have a gauge.
    Presenter::Inputs warned = twoFans;
    warned.fanHealthWarnings = {{0, Warning::underperforming}, {1, Warning::stalled}, {7, Warning::stalled}};
    s = Presenter::present(warned);
    ASSERT_EQ(s.badges.size(), 2u);
    EXPECT_EQ(s.badges.at(0).accessibleLabel, "Warning: fan may be obstructed");
    EXPECT_EQ(s.badges.at(0).help,
              "This fan can't reach its commanded speed. Dust or an obstruction may be limiting it.");
    EXPECT_EQ(s.badges.at(1).accessibleLabel, "Warning: fan may have failed");
    EXPECT_EQ(s.badges.at(1).help, "This fan is commanded to spin but isn't. It may have failed.");

    // No fans: the SMC open, closed, closed with a competitor running.
    struct Case {
        bool smc;
        std::optional<QString> competitor;
        QString description;
    };
    const Case cases[] = {
        {true, QStringLiteral("TG Pro"), "This Mac reports no controllable fans."},
        {false, std::nullopt, "Couldn't open the SMC. Retrying automatically."},
        {false, QStringLiteral("TG Pro"),
         "Couldn't open the SMC. TG Pro is running and may be holding it. Sensors reconnect automatically once it "
         "quits."},
    };
    for (const Case& c : cases) {
        Presenter::Inputs none;
        none.smcAvailable = c.smc;
        none.hasDiscoveredSensors = c.smc;
        none.helperConnected = true;
        none.competingFanController = c.competitor;
        s = Presenter::present(none);
        EXPECT_FALSE(s.hasFans);
        EXPECT_FALSE(s.showsDustCycleControl);
        EXPECT_TRUE(s.gaugeIDs.empty());
        EXPECT_EQ(s.emptyDescription, c.description);
        EXPECT_FALSE(s.awaitingFirstReading);
    }

    // The SMC open, nothing read yet: no claim either way.
    Presenter::Inputs launching;
    launching.smcAvailable = true;
    EXPECT_TRUE(Presenter::present(launching).awaitingFirstReading);
}

// The note names what is really used: the hottest sensor without a custom
// mode; with one whose sensor gives nothing, the "Based on" source.
TEST(DashboardFanModulePresenterTest, TheBasedOnNoteNamesTheSensorInUse) {
    Presenter::Inputs in;
    in.fans = {{0, fan(0)}};
    in.controlSource = ControlSource::cpuEfficiency;
    in.controlSourceUnavailable = true;
    EXPECT_EQ(Presenter::present(in).basedOnNote, "Not available on this Mac. Using the hottest sensor instead.");

    in.controlSource = ControlSource::cpuAverage;
    in.controlSourceHasValue = true;
    in.activeCustomMode = CustomMode(Uuid::random(), "Render", "cube.fill", ModeSpeed::floor(0.3),
                                     ModeSensor::sensor("TG0P"));
    in.customModeSensorName = "GPU Proximity";
    EXPECT_EQ(Presenter::present(in).basedOnNote,
              "GPU Proximity, the sensor of \u201CRender\u201D, isn't available on this Mac. Using CPU Core Average "
              "instead.");
    in.controlSourceHasValue = false;
    EXPECT_EQ(Presenter::present(in).basedOnNote,
              "GPU Proximity, the sensor of \u201CRender\u201D, isn't available on this Mac. Using the hottest "
              "sensor instead.");
    in.controlSourceUnavailable = false;
    EXPECT_EQ(Presenter::present(in).basedOnNote, std::nullopt);
}

class DashboardFanModuleTest : public test::DashboardView {};

TEST_F(DashboardFanModuleTest, TwoFansWithTheHelperConnected) {
    start();
    DashboardFanModule card(*host);
    card.resize(760, card.sizeHint().height());
    card.show();
    settle();
    EXPECT_EQ(card.titleLabel()->text(), "Fans");
    EXPECT_TRUE(card.dustCycleControl()->isVisible());
    EXPECT_TRUE(card.modePicker()->isVisible());
    EXPECT_FALSE(card.noFansLabel()->isVisible());
    EXPECT_FALSE(card.emptyState()->isVisible());
    EXPECT_EQ(card.drivingStatusLine()->text(), "macOS automatic control");
    ASSERT_NE(card.gauge(0), nullptr);
    ASSERT_NE(card.gauge(1), nullptr);
    EXPECT_EQ(card.gauge(0)->presentation().name, "Left Fan");
    EXPECT_EQ(card.gauge(1)->presentation().name, "Right Fan");
    EXPECT_LT(card.gauge(0)->mapTo(&card, QPoint()).x(), card.gauge(1)->mapTo(&card, QPoint()).x());
    EXPECT_EQ(card.badge(0), nullptr);

    // The status line follows the engine.
    engine().selectPreset(FanPreset::quiet);
    settle();
    EXPECT_EQ(card.drivingStatusLine()->text(), "Quiet curve");
    // Read as the text it shows, not as a layout container.
    EXPECT_EQ(a11y(card.drivingStatusLine())->role(), QAccessible::StaticText);
    EXPECT_EQ(a11y(card.drivingStatusLine())->text(QAccessible::Name), "Quiet curve");

    // A health warning for fan 1 (the only kind the monitor raises itself
    // after seconds of a stalled fan): its badge, named for assistive technologies.
    TrackedTestAccess::assign(engine().fanHealthWarnings, std::map<int, Warning>{{1, Warning::stalled}, {5, Warning::stalled}});
    settle();
    ASSERT_NE(card.badge(1), nullptr);
    EXPECT_TRUE(card.badge(1)->isVisible());
    EXPECT_EQ(a11y(card.badge(1))->text(QAccessible::Name), "Warning: fan may have failed");
    EXPECT_EQ(card.badge(0), nullptr);
    EXPECT_GE(card.badge(1)->geometry().top(), 0);
    // The badge sits clear of the meter's "RPM", on a wide card and on one at its narrowest.
    const auto unitText = [&](FanFlowMeter* meter) -> QRect {
        for (QLabel* label : meter->findChildren<QLabel*>()) {
            if (label->text() == "RPM" && label->isVisible()) return QRect(label->mapTo(&card, QPoint()), label->size());
        }
        return {};
    };
    for (const int width : {760, card.minimumSizeHint().width()}) {
        SCOPED_TRACE(width);
        card.resize(width, card.sizeHint().height());
        settle();
        FanHealthBadgeView* badge = card.badge(1);
        const QRect unit = unitText(card.gauge(1));
        ASSERT_FALSE(unit.isEmpty());
        const QRect badgeRect(badge->mapTo(&card, QPoint()), badge->size());
        EXPECT_FALSE(badgeRect.intersects(unit)) << badgeRect.x() << " " << unit.x() << "+" << unit.width();
        EXPECT_TRUE(card.rect().contains(badgeRect));
    }
    card.resize(760, card.sizeHint().height());

    // "Based on" from the keyboard: the engine's setting, stored.
    QComboBox* basedOn = card.basedOnPicker();
    // Named by its caption (on Linux the pop-up's own name is its current text).
    const auto labels = a11y(basedOn)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), "Based on");
    EXPECT_EQ(basedOn->toolTip(), "The sensor that drives automatic fan response.");
    EXPECT_EQ(basedOn->currentText(), "Hottest Sensor");
    basedOn->setFocus();
    QTest::keyClick(basedOn, Qt::Key_Down);
    settle();
    EXPECT_EQ(engine().controlSource(), ControlSource::cpuAverage);
    EXPECT_EQ(machine->defaults->string("com.brevanto.controlSource"), "cpuAverage");
}

// "Based on" is a pop-up button as wide as its longest entry: each entry the
// user picks shows whole, inside the card, on a wide card and on one at its
// narrowest.
TEST_F(DashboardFanModuleTest, BasedOnShowsEveryEntryWhole) {
    start();
    DashboardFanModule card(*host);
    card.show();
    ThemedComboBox* basedOn = card.basedOnPicker();
    for (const int width : {760, card.minimumSizeHint().width()}) {
        SCOPED_TRACE(width);
        card.resize(width, card.sizeHint().height());
        settle();
        basedOn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(basedOn, Qt::Key_Home);
        for (int i = 0; i < basedOn->count(); ++i) {
            if (i > 0) QTest::keyClick(basedOn, Qt::Key_Down);
            settle();
            ASSERT_EQ(basedOn->currentIndex(), i);
            EXPECT_EQ(engine().controlSource(), ControlSource::allCases()[std::size_t(i)]);
            EXPECT_EQ(basedOn->shownText().toStdString(), basedOn->itemText(i).toStdString());
        }
        EXPECT_EQ(basedOn->width(), basedOn->sizeHint().width());
        EXPECT_TRUE(card.rect().contains(QRect(basedOn->mapTo(&card, QPoint()), basedOn->size())));
    }
}

TEST_F(DashboardFanModuleTest, WithoutTheHelperThereIsNoDustCycleControl) {
    start(false);
    DashboardFanModule card(*host);
    card.show();
    settle();
    ASSERT_FALSE(engine().fans().empty());
    EXPECT_FALSE(card.dustCycleControl()->isVisible());
    EXPECT_TRUE(card.modePicker()->isVisible());
    EXPECT_NE(card.gauge(0), nullptr);
}

TEST_F(DashboardFanModuleTest, AFanlessMacKeepsBasedOnAndExplainsTheMissingGauges) {
    start(true, "laptop-fanless");
    ASSERT_TRUE(engine().fans().empty());
    DashboardFanModule card(*host);
    card.show();
    settle();
    EXPECT_TRUE(card.noFansLabel()->isVisible());
    EXPECT_EQ(card.noFansLabel()->text(), "This Mac has no controllable fans.");
    EXPECT_FALSE(card.modePicker()->isVisible());
    EXPECT_FALSE(card.dustCycleControl()->isVisible());
    EXPECT_TRUE(card.emptyState()->isVisible());
    EXPECT_EQ(card.emptyState()->height(), DashboardFanModule::emptyStateHeight);
    EXPECT_EQ(card.emptyStateDescription()->text(), "This Mac reports no controllable fans.");
    EXPECT_EQ(card.gauge(0), nullptr);
    EXPECT_TRUE(card.basedOnPicker()->isVisible());
    card.basedOnPicker()->setFocus();
    QTest::keyClick(card.basedOnPicker(), Qt::Key_End);
    settle();
    EXPECT_EQ(engine().controlSource(), ControlSource::gpuAverage);

    // The SMC held by another utility: the longer explanation is shown whole.
    TrackedTestAccess::assign(engine().smcAvailable, false);
    host->setCompetingFanController(QStringLiteral("TG Pro"));
    card.resize(760, card.sizeHint().height());
    settle();
    ThemedLabel* description = card.emptyStateDescription();
    ASSERT_TRUE(description->text().startsWith("Couldn't open the SMC. TG Pro is running"));
    EXPECT_GE(description->height(), description->heightForWidth(description->width()));
    EXPECT_LE(description->width(), 420);
}

// A custom mode whose sensor is missing: the note names the mode's sensor.
TEST_F(DashboardFanModuleTest, TheNoteBeneathBasedOnFollowsTheEngine) {
    start();
    DashboardFanModule card(*host);
    card.show();
    settle();
    EXPECT_FALSE(card.basedOnNote()->isVisible());
    const CustomMode mode(Uuid::random(), "Render", "cube.fill", ModeSpeed::floor(0.3), ModeSensor::sensor("ZZZZ"));
    engine().addCustomMode(mode);
    engine().selectCustomMode(mode.id());
    run(2s);
    ASSERT_TRUE(engine().controlSourceUnavailable());
    EXPECT_TRUE(card.basedOnNote()->isVisible());
    EXPECT_EQ(card.basedOnNote()->text(),
              "The sensor of \u201CRender\u201D isn't available on this Mac. Using the hottest sensor instead.");
    engine().selectPreset(FanPreset::auto_);
    run(1s);
    EXPECT_FALSE(card.basedOnNote()->isVisible());
}

}  // namespace
}  // namespace brevanto
