// The desktop program as a user runs it: the real binary, offscreen, on the
// simulated Mac, in a home of its own. It writes the run marker; SIGTERM ends
// it with status 0, the marker gone and the fans handed back; a SIGKILL leaves
// the marker and the next launch says once that the last run did not end
// cleanly. Its terminal view quits the same way, and gets the options that
// are the terminal view's own. A save left hanging on a disk that stopped
// answering keeps neither program alive.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <utility>

#include "Support/RuntimeTestSupport.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

namespace fs = std::filesystem;

const QString kUnclean = QStringLiteral("previous run ended without clean shutdown \u2014 external kill or crash");

class DesktopProgram {
public:
    explicit DesktopProgram(const fs::path& home, QString binary = QStringLiteral(BREVANTO_BINARY))
        : home_(home), binary_(std::move(binary)) {
        fs::create_directories(home / "data");
        fs::create_directories(home / "config");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::path marker() const { return home_ / "data" / "Brevanto" / "run.marker"; }

    // With a display (offscreen), or with none at all, as on a server.
    void start(const QStringList& arguments = {}, bool display = true) {
        output_.clear();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (display) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            environment.remove("QT_QPA_PLATFORM");
        }
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORMTHEME");
        // No session bus: the program must not meet the fake services other
        // tests of the same run own there (the notification service).
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.insert("HOME", QString::fromStdString(home_.string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((home_ / "data").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home_ / "runtime").string()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(binary_, arguments);
        ASSERT_TRUE(process_.waitForStarted(10000));
    }
    // Waits (running the event loop) until the output holds `text`.
    bool waitForOutput(const QString& text) {
        return test::pumpUntil([&] { return output().contains(text); }, 30000);
    }
    bool waitForMarker() {
        return test::pumpUntil([&] { return fs::exists(marker()); }, 30000);
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    bool waitForEnd() {
        return test::pumpUntil([&] { return process_.state() == QProcess::NotRunning; }, 30000);
    }
    const QString& output() {
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }
    QProcess& process() { return process_; }

private:
    fs::path home_;
    QString binary_;
    QProcess process_;
    QString output_;
};

TEST(DesktopProgramEndToEndTest, MarkerSigtermAndAnUncleanEnd) {
    test::TempDir home;
    DesktopProgram program(home.path());

    // Driving the fans, so handing them back is something to see.
    program.start({"--preset", "max"});
    ASSERT_TRUE(program.waitForOutput("launched")) << program.output().toStdString();
    ASSERT_TRUE(program.waitForMarker());
    ASSERT_TRUE(program.waitForOutput("helper handshake OK")) << program.output().toStdString();
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd()) << program.output().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.output().toStdString();
    EXPECT_FALSE(fs::exists(program.marker()));
    const QString clean = program.output();
    EXPECT_TRUE(clean.contains("SIGTERM received from outside the app \u2014 terminating gracefully"));
    EXPECT_TRUE(clean.contains("terminating"));
    EXPECT_TRUE(clean.contains("simulated fans at exit: fan0=automatic fan1=automatic")) << clean.toStdString();
    EXPECT_FALSE(clean.contains(kUnclean));

    // A kill that cannot be caught leaves the marker...
    program.start();
    ASSERT_TRUE(program.waitForMarker());
    ASSERT_TRUE(program.waitForOutput("launched"));
    program.signal(SIGKILL);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_TRUE(fs::exists(program.marker()));

    // ...and the next launch says so once, and keeps the marker while it runs.
    program.start();
    ASSERT_TRUE(program.waitForOutput(kUnclean)) << program.output().toStdString();
    ASSERT_TRUE(program.waitForMarker());
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(program.output().count(kUnclean), 1);
    EXPECT_FALSE(fs::exists(program.marker()));
}

// A save of the almanac on a disk that stopped answering (the test programs
// are the two programs with every save hanging once it holds the file) does
// not hold either program's end: the fans are handed back and the run marker
// removed, and once the quit's bound has passed the program ends with 0, its
// last line saying that it ends without that work. The line is true: the
// process has ended.
TEST(DesktopProgramEndToEndTest, AHungAlmanacSaveDoesNotHoldTheProgramsEnd) {
    const QString ending =
        QStringLiteral("quit: work on another thread did not end within a second; the program ends without it");
    const QString fansBack = QStringLiteral("simulated fans at exit: fan0=automatic fan1=automatic");
    struct Case {
        const char* binary;
        QStringList arguments;
        int signal;
    };
    const Case cases[] = {
        {BREVANTO_HUNG_DISK_BINARY, {"--preset", "max"}, SIGTERM},
        {BREVANTO_TERMINAL_HUNG_DISK_BINARY, {"--preset", "max", "--headless"}, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary);
        test::TempDir home;
        DesktopProgram program(home.path(), QString::fromUtf8(c.binary));
        program.start(c.arguments);
        ASSERT_TRUE(program.waitForOutput("helper handshake OK")) << program.output().toStdString();
        ASSERT_TRUE(program.waitForOutput("test program: the almanac save hangs")) << program.output().toStdString();
        program.signal(c.signal);
        ASSERT_TRUE(program.waitForEnd()) << "the hung save holds the program\n" << program.output().toStdString();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.output().toStdString();
        const QStringList lines = program.output().trimmed().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines.last().endsWith(ending)) << program.output().toStdString();
        EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(fansBack)) << program.output().toStdString();
        EXPECT_EQ(program.output().count(ending), 1);
        EXPECT_FALSE(program.output().contains("quit: the helper did not confirm")) << program.output().toStdString();
        EXPECT_FALSE(fs::exists(program.marker())) << "the run marker is removed";
    }
}

// The terminal view (started by the same program) quits the same way: a
// SIGINT while it drives the fans hands them back before it ends.
TEST(DesktopProgramEndToEndTest, TheTerminalViewHandsTheFansBackOnSigint) {
    test::TempDir home;
    DesktopProgram program(home.path());
    program.start({"--terminal", "--preset", "max"});
    ASSERT_TRUE(program.waitForOutput("helper handshake OK")) << program.output().toStdString();
    ASSERT_TRUE(test::pumpUntil([&] { return program.output().count(QStringLiteral(" forced\n")) >= 2; }, 30000))
        << program.output().toStdString();
    program.signal(SIGINT);
    ASSERT_TRUE(program.waitForEnd()) << program.output().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.output().toStdString();
    EXPECT_TRUE(program.output().trimmed().endsWith("simulated fans at exit: fan0=automatic fan1=automatic"))
        << program.output().toStdString();
}

// The terminal view's own options pass through the desktop program: with
// --terminal, and on a machine without a display. It prints the state once,
// hands the fans back and ends with 0. With a display and no --terminal they
// are refused, saying how to ask for the terminal view.
TEST(DesktopProgramEndToEndTest, TheTerminalViewsOwnOptionsPassThrough) {
    struct Case {
        QStringList arguments;
        bool display;
    };
    const Case cases[] = {
        {{"--terminal", "--once", "--duration", "0.5"}, true},
        {{"--once", "--duration", "0.5"}, false},
        {{"--headless", "--once", "--duration", "0.5"}, false},
        {{"--preset", "max", "--terminal", "--headless", "--duration", "0.5", "--once"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.arguments.join(' ') + (c.display ? " (display)" : " (no display)")).toStdString());
        test::TempDir home;
        DesktopProgram program(home.path());
        program.start(c.arguments, c.display);
        ASSERT_TRUE(program.waitForEnd()) << program.output().toStdString();
        const QString output = program.output();
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("unknown argument")) << output.toStdString();
        EXPECT_EQ(output.count("Brevanto on a simulated Mac:"), 1) << output.toStdString();
        EXPECT_TRUE(output.trimmed().endsWith("simulated fans at exit: fan0=automatic fan1=automatic"))
            << output.toStdString();
    }

    test::TempDir home;
    DesktopProgram program(home.path());
    program.start({"--once"});
    ASSERT_TRUE(program.waitForEnd()) << program.output().toStdString();
    EXPECT_EQ(program.process().exitCode(), 2);
    EXPECT_TRUE(program.output().contains("brevanto: --once is an option of the terminal view; add --terminal to run it"))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains("launched")) << "the desktop program does not start";
}

}  // namespace
}  // namespace brevanto
