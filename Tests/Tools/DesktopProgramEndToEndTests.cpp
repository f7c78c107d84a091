// The desktop program as a user runs it: the real binary, offscreen, on the
// simulated Mac, in a home of its own. It writes the run marker; SIGTERM ends
// it with status 0, the marker gone and the fans handed back; a SIGKILL leaves
// the marker and the next launch says once that the last run did not end cleanly.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "Support/RuntimeTestSupport.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

namespace fs = std::filesystem;

const QString kUnclean = QStringLiteral("previous run ended without clean shutdown \u2014 external kill or crash");

class DesktopProgram {
public:
    explicit DesktopProgram(const fs::path& home) : home_(home) {
        fs::create_directories(home / "data");
        fs::create_directories(home / "config");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::path marker() const { return home_ / "data" / "Brevanto" / "run.marker"; }

    void start(const QStringList& arguments = {}) {
        output_.clear();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORMTHEME");
        environment.insert("HOME", QString::fromStdString(home_.string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((home_ / "data").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home_ / "runtime").string()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(BREVANTO_BINARY), arguments);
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

}  // namespace
}  // namespace brevanto
