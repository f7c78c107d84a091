// The status item in a desktop tray, under Xvfb with a private session bus
// and a StatusNotifierWatcher that has a host: the item registers, carries
// the square icon at every size and the readout as its tool tip, Activate
// opens the popover, and a watcher that comes after the start moves the item
// from the floating strip into the tray.
#include "FakeStatusNotifierWatcher.h"

#include "BrevantoApp/Views/StatusItem/StatusItemTestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <set>

namespace brevanto {
namespace {

// One entry of the item's IconPixmap array, read in wire order as width, height and the raw pixel
// bytes.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// Calls from a connection of its own while the main loop runs, so the item (on this thread) can answer.
QDBusMessage callAndPump(const QDBusMessage& call) {
    // Opening a named connection again returns the existing one, so every probe call shares this
    // second connection instead of calling from the item's own.
    QDBusConnection probe = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-probe"));
    // An asynchronous call with a five-second timeout; a blocking call would stall the main loop,
    // and the item, which answers on this thread, could never reply.
    QDBusPendingCall pending = probe.asyncCall(call, 5000);
    test::pumpUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

// Yields an empty QVariant when the reply is an error or carries nothing, so a caller's canConvert
// check fails and its pumpUntil simply tries again.
QVariant itemProperty(const QString& service, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = callAndPump(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Properties.Get wraps the value in a QDBusVariant; this unwraps it to the inner value, which
    // for structured properties is still a QDBusArgument.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Consumes the whole array of (width, height, bytes) structures and leaves the argument positioned
// just past it, which toolTipTitle relies on.
std::vector<Pixmap> readPixmaps(const QDBusArgument& argument) {
    std::vector<Pixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap p;
        argument.beginStructure();
        argument >> p.width >> p.height >> p.bytes;
        argument.endStructure();
        pixmaps.push_back(p);
    }
    argument.endArray();
    return pixmaps;
}

// The tool tip structure is icon name, pixmap array, title, text; the pixmaps are read and
// discarded only to move the argument on to the title.
QString toolTipTitle(const QDBusArgument& argument) {
    QString icon, title, text;
    argument.beginStructure();
    argument >> icon;
    readPixmaps(argument);
    argument >> title >> text;
    argument.endStructure();
    return title;
}

class TrayTest : public ::testing::Test {
protected:
    // Both tests need a real X display and a session bus; anywhere else they are skipped rather
    // than failed.
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "needs a display and a session bus (ctest -L tray under xvfb-run and dbus-run-session)";
        }
    }
};

TEST_F(TrayTest, TheItemRegistersWithItsIconSizesAndToolTipAndActivateOpensThePopover) {
    test::FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.start());
    test::StatusItemRig rig;
    rig.attach();
    // services() fills in only once RegisterStatusNotifierItem has reached the fake watcher, so a
    // non-empty list means the item registered.
    ASSERT_TRUE(test::pumpUntil([&] { return !watcher.services().isEmpty(); })) << "registers with the watcher";
    EXPECT_EQ(rig.controller->presenter()->kind(), statusbar::StatusPresenter::Kind::tray);
    EXPECT_FALSE(rig.item().strip().widget().isVisible());

    MenuBarLabelState state;
    state.readout = MenuBarReadout::both;
    state.temperatureText = "72.5°C";
    state.fanText = "2412";
    state.spinTier = 2;
    rig.publish(state);
    const QString service = watcher.services().first();

    std::set<std::pair<int, int>> sizes;
    // The property is polled until it holds at least one pixmap; sizes is cleared on each attempt
    // so a failed or partial read leaves nothing behind.
    ASSERT_TRUE(test::pumpUntil([&] {
        const QVariant pixmaps = itemProperty(service, QStringLiteral("IconPixmap"));
        sizes.clear();
        if (pixmaps.canConvert<QDBusArgument>()) {
            for (const Pixmap& p : readPixmaps(pixmaps.value<QDBusArgument>())) {
                sizes.insert({p.width, p.height});
                // Four bytes per pixel, so a 22 by 22 icon must carry 1936 bytes.
                EXPECT_EQ(p.bytes.size(), p.width * p.height * 4);
            }
        }
        return !sizes.empty();
    }));
    for (const int size : {16, 22, 32, 44}) EXPECT_TRUE(sizes.count({size, size})) << size << " px";
    for (const auto& [w, h] : sizes) EXPECT_EQ(w, h) << "square icons only";

    ASSERT_TRUE(test::pumpUntil([&] {
        const QVariant tip = itemProperty(service, QStringLiteral("ToolTip"));
        // The published fan text is 2412, yet the expected title reads 2400, so this checks the
        // readout as the item formats it, not the raw text.
        return tip.canConvert<QDBusArgument>() && toolTipTitle(tip.value<QDBusArgument>()) == "72.5°C · 2400";
    })) << "the readout is the tool tip";

    QDBusMessage activate = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    // Activate takes the x and y where the click happened.
    activate << 100 << 10;
    callAndPump(activate);
    ASSERT_TRUE(test::pumpUntil([&] { return rig.controller->popover() && rig.controller->popover()->isVisible(); }));
    rig.controller->popover()->close();
    // Lets the close be processed before the rig and watcher are destroyed.
    test::pumpBriefly();
}

TEST_F(TrayTest, AWatcherThatComesLaterMovesTheItemFromTheStripToTheTray) {
    test::StatusItemRig rig;
    rig.attach();
    // With no watcher on the bus the presenter falls back to the visible floating strip.
    EXPECT_EQ(rig.controller->presenter()->kind(), statusbar::StatusPresenter::Kind::strip);
    EXPECT_TRUE(rig.item().strip().widget().isVisible());

    test::FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(test::pumpUntil([&] { return !watcher.services().isEmpty(); }));
    EXPECT_EQ(rig.controller->presenter()->kind(), statusbar::StatusPresenter::Kind::tray);
    EXPECT_FALSE(rig.item().strip().widget().isVisible());

    // The watcher goes: back to the strip.
    watcher.stop();
    // Stopping gives up the watcher's bus name; the item sees it go and returns to the strip,
    // which can take some event-loop turns.
    ASSERT_TRUE(test::pumpUntil([&] { return rig.controller->presenter()->kind() == statusbar::StatusPresenter::Kind::strip; }));
    EXPECT_TRUE(rig.item().strip().widget().isVisible());
}

}  // namespace
}  // namespace brevanto
