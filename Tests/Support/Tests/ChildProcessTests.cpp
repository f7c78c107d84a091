// The launcher test programs start other programs through: a request of any
// size reaches it whole, and however the test program lets go of a program
// (destroys its handle, exits without clean-up, is killed, aborts), nothing
// it started runs on afterwards: not the program, though it ignores SIGTERM,
// nor the program's own child, nor the launcher.
//
// The test program that dies is a stand-in: this program run again with
// "--stand-in HOW" (started through this process's own launcher), which
// starts its own launcher, a program through it, says their ids and dies HOW.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/ChildProcess.h"

namespace brevanto::test {
namespace {

// The start time of a process (in clock ticks since boot, field 22 of its
// stat), which tells it from a later process given the same id; none once it
// is gone or a zombie (it runs no more; only its parent's reaping is left).
std::optional<unsigned long long> liveStartTime(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return std::nullopt;
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::vector<std::string> rest{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    // rest[0] is field 3 (the state), so field 22 is rest[19].
    if (rest.size() < 20 || rest[0] == "Z" || rest[0] == "X") return std::nullopt;
    return std::stoull(rest[19]);
}

// Waits (the clock only bounds a hang) while `running` holds.
bool waitWhile(const std::function<bool()>& running) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (running()) {
        if (std::chrono::steady_clock::now() > cap) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- the stand-in: a test program that dies --------------------------------------------

// A program that ignores SIGTERM and has a child that ignores it too; it
// prints that child's id.
const std::vector<std::string> kStubbornProgram{"-c", "trap '' TERM; sleep 1000 & echo $!; wait"};

// Prints "launcher program child" with each one's start time, then lets go
// of the program as `how` says.
int runStandIn(const std::string& how) {
    ChildLauncher::start();
    auto program = std::make_unique<ChildProcess>();
    if (!program->start("/bin/sh", kStubbornProgram)) {
        std::fprintf(stderr, "cannot start the program: %s\n", program->error().c_str());
        return 2;
    }
    pid_t child = -1;
    if (!waitWhile([&] {
            child = std::atoi(program->output().c_str());
            return child <= 0 && program->running();
        }) ||
        child <= 0) {
        std::fprintf(stderr, "the program said no child: %s\n", program->output().c_str());
        return 2;
    }
    std::string line;
    for (const pid_t pid : {ChildLauncher::pid(), program->pid(), child}) {
        const auto started = liveStartTime(pid);
        line += std::to_string(pid) + " " + std::to_string(started.value_or(0)) + " ";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (how == "destroys") {
        program.reset();
        return 0;
    }
    if (how == "exits") std::_Exit(0);  // no destructor, no clean-up of ours
    if (how == "is killed") ::raise(SIGKILL);
    if (how == "aborts") {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
    return 3;
}

// ---- the tests ---------------------------------------------------------------------------

std::string selfPath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

TEST(ChildLauncherTest, ARequestLargerThanTheSocketsBufferReachesTheLauncherWhole) {
    // About 300 KiB of environment: more than a Unix socket buffers at once.
    std::vector<std::string> large;
    for (char letter : {'a', 'b', 'c'}) {
        large.push_back(std::string("BREVANTO_LARGE_") + letter + "=" + std::string(100000, letter));
    }
    std::string output;
    const std::string lengths = "printf '%s %s %s' ${#BREVANTO_LARGE_a} ${#BREVANTO_LARGE_b} ${#BREVANTO_LARGE_c}";
    const auto code = runToEnd("/bin/sh", {"-c", lengths}, ChildProcess::environment(large), &output);
    EXPECT_EQ(code, std::optional<int>(0)) << output;
    EXPECT_EQ(output, "100000 100000 100000");
}

struct Death {
    const char* how;
    int exitCode;  // the stand-in's, as ChildProcess reports it
};

TEST(ChildLauncherTest, NothingAProgramStartedRunsOnAfterTheTestProgramLetsGoOfItOrDies) {
    const Death deaths[] = {{"destroys", 0}, {"exits", 0}, {"is killed", 128 + SIGKILL}, {"aborts", 128 + SIGABRT}};
    for (const Death& death : deaths) {
        SCOPED_TRACE(std::string("the test program ") + death.how);
        // Held until the end of the check: destroying it would end the
        // stand-in's group, which holds the stand-in's launcher.
        ChildProcess standIn;
        ASSERT_TRUE(standIn.start(selfPath(), {"--stand-in", death.how})) << standIn.error();
        ASSERT_TRUE(standIn.waitForFinished(90000)) << standIn.output();
        ASSERT_EQ(standIn.exitCode(), std::optional<int>(death.exitCode)) << standIn.output();

        std::istringstream said(standIn.output());
        const char* names[] = {"the stand-in's launcher", "the program", "the program's child"};
        for (const char* name : names) {
            pid_t pid = -1;
            unsigned long long started = 0;
            ASSERT_TRUE(said >> pid >> started) << standIn.output();
            ASSERT_NE(started, 0u) << name << " (" << pid << ") was not running when the stand-in looked";
            EXPECT_TRUE(waitWhile([&] { return started != 0 && liveStartTime(pid) == started; }))
                << name << " (" << pid << ") still runs";
        }
    }
}

}  // namespace
}  // namespace brevanto::test

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--stand-in") return brevanto::test::runStandIn(argv[2]);
    // While this process has one thread.
    brevanto::test::ChildLauncher::start();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
