#pragma once
// What the screen-reader tests share: the AT-SPI client run on this process
// (read_over_atspi.py, started by the launcher while this process keeps
// answering it) and the lookups in what it read.
#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BrevantoApp/App/AppTestSupport.h"
#include "Platform/Foundation/ProcessArguments.h"
#include "Support/ChildProcess.h"

namespace brevanto::test {

// Whether AT-SPI can be reached: a real display and a session bus (ctest -L
// tray under xvfb-run and dbus-run-session).
inline bool screenReaderReachable() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && QDBusConnection::sessionBus().isConnected();
}

// Whether Qt's bridge to screen readers runs, after starting the
// accessibility bus (the session bus starts it on demand; the bridge switches
// on once it sees it).
inline bool screenReaderBridgeRuns() {
    if (!screenReaderReachable()) return false;
    QDBusConnection::sessionBus().interface()->startService(QStringLiteral("org.a11y.Bus"));
    QElapsedTimer waited;
    waited.start();
    while (!QAccessible::isActive() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return QAccessible::isActive();
}

// A test of the whole application as a screen reader meets it: skipped
// without a display and a session bus; otherwise the application runs with
// its setup done and its helper connected.
class ScreenReaderAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!screenReaderReachable()) {
            GTEST_SKIP() << "needs a display and a session bus (ctest -L tray under xvfb-run and dbus-run-session)";
        }
        rig = std::make_unique<AppRig>();
        rig->app->engine().hasCompletedFirstRunSetup.assign(true);
        beforeLaunch();
        rig->app->launch();
        ASSERT_TRUE(pumpUntil([&] { return rig->app->engine().helperState().isConnected(); }));
    }
    void TearDown() override { rig.reset(); }
    // What a test sets up on the simulated Mac before the application starts.
    virtual void beforeLaunch() {}

    ScopedProcessArguments arguments{{"brevanto"}};
    std::unique_ptr<AppRig> rig;
};

struct AtSpiReading {
    int exitCode = -1;
    QJsonObject result;
    QString output;
};

// Runs the AT-SPI client on this process with the requests `extra` ("window"
// and a title, "press" and a name, "focused") while this process keeps
// answering it. The
// launcher starts it: this process hosts the application's threads.
inline AtSpiReading readOverAtSpi(const QStringList& extra = {}) {
    const std::string python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? "/usr/bin/python3" : "python3";
    std::vector<std::string> arguments{BREVANTO_SCREEN_READER_CLIENT,
                                       std::to_string(QCoreApplication::applicationPid())};
    for (const QString& argument : extra) arguments.push_back(argument.toStdString());
    AtSpiReading reading;
    std::string output;
    // Answers the client's every question as it comes: a walk of a whole
    // window asks thousands.
    const auto code = runToEnd(python, arguments, ChildProcess::environment(), &output, 120000, [] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    });
    reading.output = QString::fromStdString(output);
    if (!code) return reading;
    reading.exitCode = *code;
    reading.result = QJsonDocument::fromJson(reading.output.toUtf8().trimmed().split('\n').last()).object();
    return reading;
}

// The first node of `nodes` named `name` (and of `role`, when given); empty
// when there is none.
inline QJsonObject nodeNamed(const QJsonArray& nodes, const QString& name, const QString& role = {}) {
    for (const QJsonValue value : nodes) {
        const QJsonObject node = value.toObject();
        if (node.value("name").toString() == name && (role.isEmpty() || node.value("role").toString() == role)) {
            return node;
        }
    }
    return {};
}

// The first node of `nodes` labelled by a label named `label`.
inline QJsonObject nodeLabelledBy(const QJsonArray& nodes, const QString& label) {
    for (const QJsonValue value : nodes) {
        const QJsonObject node = value.toObject();
        if (node.value("labelledBy").toArray().contains(label)) return node;
    }
    return {};
}

// The nodes read within the window titled `title`.
inline QJsonArray windowNodes(const AtSpiReading& reading, const QString& title) {
    return reading.result.value("windows").toObject().value(title).toObject().value("nodes").toArray();
}

}  // namespace brevanto::test
