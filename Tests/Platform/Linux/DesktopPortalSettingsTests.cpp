// The desktop portal's settings, read and followed over a private bus of the
// test's own: a dbus-daemon with no activatable services, so neither a real
// portal nor the developer's own session can answer in its place.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "Platform/Linux/DesktopPortalSettings.h"
#include "Platform/Linux/PrivateBus.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using SettingsTree = QMap<QString, QVariantMap>;

// Runs the event loop until `done` holds (replies and signals arrive there);
// false if it never does.
bool processUntil(const std::function<bool()>& done) {
    // This is a real ten-second wall-clock bound, separate from the ManualClock the settings use,
    // so a broken test fails instead of hanging.
    QDeadlineTimer limit(10s);
    while (!done()) {
        if (limit.hasExpired()) return false;
        // Each round waits at most 20 ms for events before checking done again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}


// The portal's Settings interface, answering ReadAll from a table, or never.
class PortalStandIn : public QDBusVirtualObject {
public:
    // settings maps each namespace to its keys and values. Setting answers to false swallows
    // ReadAll, and askedFor and reads record what the client asked for.
    SettingsTree settings;
    bool answers = true;
    QStringList askedFor;
    int reads = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(DesktopPortalSettings::interface) ||
            message.member() != QLatin1String("ReadAll")) {
            return false;
        }
        ++reads;
        // ReadAll's only argument is the list of wanted namespaces.
        askedFor = message.arguments().value(0).toStringList();
        if (!answers) return true;  // holds the call: no reply, ever
        SettingsTree answer;
        for (auto ns = settings.cbegin(); ns != settings.cend(); ++ns) {
            // Only namespaces the client asked for are returned, so a namespace in the table that
            // was never asked for cannot reach the client.
            if (askedFor.contains(ns.key())) answer.insert(ns.key(), ns.value());
        }
        // The nested map goes out as a{sa{sv}}, which requires SettingsTree to be registered with
        // qDBusRegisterMetaType, as SetUp does.
        connection.send(message.createReply(QVariant::fromValue(answer)));
        return true;
    }
    static void signalChange(const QDBusConnection& connection, const QString& ns, const QString& key,
                             const QVariant& value) {
        // SettingChanged carries the namespace, the key, and the value wrapped as a D-Bus variant.
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopPortalSettings::objectPath),
                                                         QString::fromLatin1(DesktopPortalSettings::interface),
                                                         QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        connection.send(signal);
    }
};

class DesktopPortal : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before anything else so that SettingsTree can be marshalled in replies.
        qDBusRegisterMetaType<SettingsTree>();
        if (!bus_.isUp()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
        // The portal's name is owned on portalBus_ while settings are read over clientBus_, so
        // every call and signal crosses the daemon.
        portalBus_ = bus_.connect(QStringLiteral("brevanto-test-portal"));
        clientBus_ = bus_.connect(QStringLiteral("brevanto-test-client"));
        ASSERT_TRUE(portalBus_.isConnected());
        ASSERT_TRUE(clientBus_.isConnected());
    }

    // In a test that never calls this, nobody owns the portal's name.
    void servePortal() {
        ASSERT_TRUE(portalBus_.registerVirtualObject(QString::fromLatin1(DesktopPortalSettings::objectPath), &portal_));
        ASSERT_TRUE(portalBus_.registerService(QString::fromLatin1(DesktopPortalSettings::service)));
    }

    std::shared_ptr<DesktopPortalSettings> makeSettings() {
        // The settings share clock_ so a test can drive the reply time-out, and the 2 s time-out
        // is what the never-answering test steps across.
        return std::make_shared<DesktopPortalSettings>(clientBus_, clock_, 2s);
    }

    test::PrivateBus bus_;
    QDBusConnection portalBus_{QString()};
    QDBusConnection clientBus_{QString()};
    PortalStandIn portal_;
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
};

TEST_F(DesktopPortal, ReadsTheDesktopsAppearanceAndAccessibilitySettings) {
    // The table has one key for each area read, plus an accent colour and a namespace the client
    // never asks for. A color-scheme of 1 reads as dark.
    portal_.settings = {
        {QStringLiteral("org.freedesktop.appearance"),
         {{QStringLiteral("color-scheme"), QVariant::fromValue(uint(1))},
          {QStringLiteral("accent-color"), QVariant::fromValue(QStringLiteral("ignored"))}}},
        {QStringLiteral("org.gnome.desktop.interface"), {{QStringLiteral("enable-animations"), false}}},
        {QStringLiteral("org.gnome.desktop.a11y.interface"), {{QStringLiteral("high-contrast"), true}}},
        {QStringLiteral("org.example.unasked"), {{QStringLiteral("color-scheme"), QVariant::fromValue(uint(2))}}},
    };
    servePortal();
    auto settings = makeSettings();
    int changes = 0;
    QObject::connect(settings.get(), &DesktopPortalSettings::changed, [&] { ++changes; });
    settings->start();
    // start() only sends ReadAll, and the answer arrives through the event loop.
    EXPECT_EQ(settings->state(), DesktopPortalSettings::State::waiting);  // start() never waits
    ASSERT_TRUE(processUntil([&] { return settings->state() != DesktopPortalSettings::State::waiting; }));
    EXPECT_EQ(settings->state(), DesktopPortalSettings::State::answered);
    // Exactly these three namespaces are asked for, in this order. org.example.unasked is not
    // among them, so its color-scheme of 2 cannot override the first one.
    EXPECT_EQ(portal_.askedFor, (QStringList{QStringLiteral("org.freedesktop.appearance"),
                                             QStringLiteral("org.gnome.desktop.interface"),
                                             QStringLiteral("org.gnome.desktop.a11y.interface")}));
    EXPECT_EQ(settings->values().dark, true);
    // enable-animations set to false reads as reduceMotion being true.
    EXPECT_EQ(settings->values().reduceMotion(), true);
    EXPECT_EQ(settings->values().increasedContrast(), true);
    // The check is only that at least one changed signal followed the reply, since the exact count
    // is not pinned down.
    EXPECT_GE(changes, 1);

    // The backends over it: the portal's answers win, the rest is the fallback's.
    auto fallbackLook = std::make_shared<appearance::SettableAppearance>(false, QColor(Qt::red));
    auto fallbackOptions = std::make_shared<accessibility::SettableAccessibilitySettings>(
        accessibility::SettableAccessibilitySettings::Options{false, true, false});
    PortalAppearance look(settings, fallbackLook);
    PortalAccessibilitySettings options(settings, fallbackOptions);
    EXPECT_TRUE(look.isDark());
    // The accent colour comes from the fallback, because the portal's accent-color entry is not
    // taken.
    EXPECT_EQ(look.accentColor(), QColor(Qt::red));
    EXPECT_TRUE(options.reduceMotion());
    EXPECT_TRUE(options.increasedContrast());
    // reduceTransparency has no portal source, so the fallback's true passes through.
    EXPECT_TRUE(options.reduceTransparency());  // the portal does not carry it
}

TEST_F(DesktopPortal, FollowsTheSettingChangedSignal) {
    portal_.settings = {{QStringLiteral("org.freedesktop.appearance"),
                         {{QStringLiteral("color-scheme"), QVariant::fromValue(uint(2))}}}};
    servePortal();
    auto settings = makeSettings();
    auto fallback = std::make_shared<appearance::SettableAppearance>(true);
    PortalAppearance look(settings, fallback);
    auto fallbackOptions = std::make_shared<accessibility::SettableAccessibilitySettings>();
    PortalAccessibilitySettings options(settings, fallbackOptions);
    int lookChanges = 0, optionChanges = 0;
    QObject::connect(&look, &appearance::Appearance::changed, [&] { ++lookChanges; });
    QObject::connect(&options, &accessibility::AccessibilitySettings::changed, [&] { ++optionChanges; });
    settings->start();
    ASSERT_TRUE(processUntil([&] { return settings->state() == DesktopPortalSettings::State::answered; }));
    EXPECT_FALSE(look.isDark());  // the portal's "prefer light" over the fallback's dark

    struct Step {
        const char* ns;
        const char* key;
        QVariant value;
        std::function<bool()> seen;
    };
    // Each step signals one change and then waits until the backends show it. Order matters,
    // because later steps flip the same options back: contrast 1 then 0 turns increased contrast
    // on and off, and high-contrast true turns it on again from the a11y namespace.
    const Step steps[] = {
        {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(1)), [&] { return look.isDark(); }},
        {"org.gnome.desktop.interface", "enable-animations", false, [&] { return options.reduceMotion(); }},
        {"org.freedesktop.appearance", "contrast", QVariant::fromValue(uint(1)),
         [&] { return options.increasedContrast(); }},
        {"org.freedesktop.appearance", "contrast", QVariant::fromValue(uint(0)),
         [&] { return !options.increasedContrast(); }},
        {"org.gnome.desktop.a11y.interface", "high-contrast", true, [&] { return options.increasedContrast(); }},
        {"org.gnome.desktop.interface", "enable-animations", true, [&] { return !options.reduceMotion(); }},
        // No preference: back to what the desktop backend says (dark).
        {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(uint(0)), [&] { return look.isDark(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.ns) + " " + step.key);
        PortalStandIn::signalChange(portalBus_, QString::fromLatin1(step.ns), QString::fromLatin1(step.key),
                                    step.value);
        EXPECT_TRUE(processUntil(step.seen));
    }
    // These are lower bounds, because how many signals each change produces is not fixed.
    EXPECT_GE(lookChanges, 2);
    EXPECT_GE(optionChanges, 5);

    // A value of the wrong kind, or a key we do not read, changes nothing.
    const auto before = settings->values();
    // apply is called directly here, without a bus round trip. A string where a boolean belongs
    // leaves animations without a value.
    settings->apply(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                    QStringLiteral("no"));
    EXPECT_EQ(settings->values().animations, std::nullopt);
    // A key that is not read, given an int, leaves the snapshot as it was, and dark is compared
    // against before as the check.
    settings->apply(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("cursor-size"), 48);
    EXPECT_EQ(settings->values().dark, before.dark);
}

TEST_F(DesktopPortal, WithoutAPortalTheDesktopDefaultsStay) {
    auto settings = makeSettings();  // nobody owns the portal's name on this bus
    auto fallback = std::make_shared<appearance::SettableAppearance>(true);
    PortalAppearance look(settings, fallback);
    settings->start();
    // With no name owner the call errors out, so the state leaves waiting without any clock time
    // passing.
    ASSERT_TRUE(processUntil([&] { return settings->state() != DesktopPortalSettings::State::waiting; }));
    EXPECT_EQ(settings->state(), DesktopPortalSettings::State::unanswered);
    // An unanswered read leaves every value empty, so the fallback's dark shows through.
    EXPECT_EQ(settings->values(), DesktopPortalSettings::Values{});
    EXPECT_TRUE(look.isDark());
    // The fallback's own changes still come through.
    fallback->setDark(false);
    EXPECT_FALSE(look.isDark());

    // No bus at all: unanswered at once.
    DesktopPortalSettings noBus(QDBusConnection(QStringLiteral("brevanto-test-never-connected")), clock_);
    noBus.start();
    EXPECT_EQ(noBus.state(), DesktopPortalSettings::State::unanswered);
}

TEST_F(DesktopPortal, APortalThatNeverAnswersIsGivenUpAfterTheTimeOut) {
    portal_.answers = false;
    portal_.settings = {{QStringLiteral("org.freedesktop.appearance"),
                         {{QStringLiteral("color-scheme"), QVariant::fromValue(uint(1))}}}};
    servePortal();
    auto settings = makeSettings();
    auto fallback = std::make_shared<appearance::SettableAppearance>(false);
    PortalAppearance look(settings, fallback);
    settings->start();
    // The call reaches the portal and the time-out is armed on the clock.
    ASSERT_TRUE(processUntil([&] { return portal_.reads == 1 && clock_->waiterCount() > 0; }));
    // 1.9 s is under the 2 s time-out, so the settings are still waiting.
    clock_->advance(1900ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->state(), DesktopPortalSettings::State::waiting);
    // The total of 2.1 s passes the time-out, and the give-up then arrives through the event loop.
    clock_->advance(200ms);
    ASSERT_TRUE(processUntil([&] { return settings->state() != DesktopPortalSettings::State::waiting; }));
    EXPECT_EQ(settings->state(), DesktopPortalSettings::State::unanswered);
    // The portal's table says dark but the portal never answered, so the fallback's light stands.
    EXPECT_FALSE(look.isDark());

    // A change the portal signals later is still followed.
    PortalStandIn::signalChange(portalBus_, QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme"), QVariant::fromValue(uint(1)));
    // The SettingChanged subscription stays in force after the read has timed out.
    EXPECT_TRUE(processUntil([&] { return look.isDark(); }));
}

}  // namespace
}  // namespace brevanto
