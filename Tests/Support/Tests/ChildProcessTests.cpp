// The launcher test programs start other programs through: a request of any
// size reaches it whole; however the test program lets go of a program
// (destroys its handle, exits without clean-up, is killed, aborts), nothing
// it started runs on afterwards: not the program, though it ignores SIGTERM,
// nor the program's own child, nor the launcher; and a program that acts on
// SIGTERM is let finish its clean-up first. A launcher that is gone is an
// error, not an end of the program's.
//
// The test program that dies is a stand-in: this program run again with
// "--stand-in HOW MARK" (started through this process's own launcher), which
// starts its own launcher, two programs through it, says their ids and dies
// HOW. With "--launcher-goes SIGNAL" it starts a program, ends its launcher
// with SIGNAL and says what it then learns of the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "Support/TestSupport.h"

namespace brevanto::test {
namespace {

// The fields of a process's stat from its state on (field 3), none once it is
// gone or a zombie (it runs no more; only its parent's reaping is left).
std::optional<std::vector<std::string>> liveStat(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return std::nullopt;
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::vector<std::string> rest{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (rest.size() < 20 || rest[0] == "Z" || rest[0] == "X") return std::nullopt;
    return rest;
}

// The start time of a process (in clock ticks since boot, field 22 of its
// stat), which tells it from a later process given the same id; none once it
// is gone or a zombie.
std::optional<unsigned long long> liveStartTime(pid_t pid) {
    const auto stat = liveStat(std::to_string(pid));
    if (!stat) return std::nullopt;
    return std::stoull((*stat)[19]);  // [0] is field 3
}

// Whether a process of the process group `group` still runs.
bool groupRuns(pid_t group) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool runs = false;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const auto stat = liveStat(entry->d_name);
        runs = stat && std::stol((*stat)[2]) == group;  // [2] is field 5, the group
        if (runs) break;
    }
    ::closedir(processes);
    return runs;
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

// ---- the stand-ins: a test program that dies, one whose launcher goes -------------------

// A program that ignores SIGTERM and has a child that ignores it too; it
// prints that child's id.
const std::vector<std::string> kStubbornProgram{"-c", "trap '' TERM; sleep 1000 & echo $!; wait"};

// A program that acts on SIGTERM with a clean-up that takes a moment (a
// third of a second) and ends in the mark file it is given, then exits; its
// child ends on SIGTERM. It prints the child's id once its handler is set.
std::vector<std::string> tidyProgram(const std::string& mark) {
    return {"-c", "trap 'sleep 0.3; echo tidy > \"$1\"; exit 0' TERM; sleep 1000 & echo $!; wait", "tidy", mark};
}

// Starts `arguments` with /bin/sh into `program`; the id of the child it
// prints, or -1 (said on the standard error).
pid_t startWithChild(ChildProcess& program, const std::vector<std::string>& arguments) {
    if (!program.start("/bin/sh", arguments)) {
        std::fprintf(stderr, "cannot start the program: %s\n", program.error().c_str());
        return -1;
    }
    pid_t child = -1;
    if (!waitWhile([&] {
            child = std::atoi(program.output().c_str());
            return child <= 0 && program.running();
        }) ||
        child <= 0) {
        std::fprintf(stderr, "the program said no child: %s\n", program.output().c_str());
        return -1;
    }
    return child;
}

// Prints "launcher program child tidy-program tidy-child" with each one's
// start time, then lets go of the programs as `how` says ("destroys" the
// stubborn one's handle, then returns from main). The tidy program's handle,
// held from a static, is never destroyed: the launcher ends that program,
// however the stand-in goes.
int runStandIn(const std::string& how, const std::string& mark) {
    ChildLauncher::start();
    auto program = std::make_unique<ChildProcess>();
    static ChildProcess* const tidy = new ChildProcess;
    const pid_t child = startWithChild(*program, kStubbornProgram);
    const pid_t tidyChild = startWithChild(*tidy, tidyProgram(mark));
    if (child <= 0 || tidyChild <= 0) return 2;
    std::string line;
    for (const pid_t pid : {ChildLauncher::pid(), program->pid(), child, tidy->pid(), tidyChild}) {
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

// Starts a program, ends the launcher with `signal` and waits for it to be
// gone; then prints what the program's handle tells, a line each: whether it
// runs, its exit code, whether a wait for its end succeeds, and a second
// program's start; then the handle's error and the second one's.
int runWithLauncherGone(int signal) {
    ChildLauncher::start();
    ChildProcess program;
    if (!program.start("sleep", {"1000"})) {
        std::fprintf(stderr, "cannot start the program: %s\n", program.error().c_str());
        return 2;
    }
    const pid_t launcher = ChildLauncher::pid();
    ::kill(launcher, signal);
    ::waitpid(launcher, nullptr, 0);
    const bool running = program.running();
    const std::optional<int> code = program.exitCode();
    const bool waited = program.waitForFinished(1000);
    ChildProcess second;
    const bool started = second.start("true", {});
    std::printf("running %d, exit code %s, waited %d, started %d\n%s\n%s\n", running,
                code ? std::to_string(*code).c_str() : "none", waited, started, program.error().c_str(),
                second.error().c_str());
    return 0;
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
        TempDir folder;
        const std::filesystem::path mark = folder.path() / "tidied";
        // Held until the end of the check: destroying it would end the
        // stand-in's group, which holds the stand-in's launcher.
        ChildProcess standIn;
        ASSERT_TRUE(standIn.start(selfPath(), {"--stand-in", death.how, mark.string()})) << standIn.error();
        ASSERT_TRUE(standIn.waitForFinished(90000)) << standIn.error() << standIn.output();
        ASSERT_EQ(standIn.exitCode(), std::optional<int>(death.exitCode)) << standIn.output();

        std::istringstream said(standIn.output());
        const char* names[] = {"the stand-in's launcher", "the program", "the program's child", "the tidy program",
                               "the tidy program's child"};
        std::vector<pid_t> pids;
        for (const char* name : names) {
            pid_t pid = -1;
            unsigned long long started = 0;
            ASSERT_TRUE(said >> pid >> started) << standIn.output();
            ASSERT_NE(started, 0u) << name << " (" << pid << ") was not running when the stand-in looked";
            EXPECT_TRUE(waitWhile([&] { return started != 0 && liveStartTime(pid) == started; }))
                << name << " (" << pid << ") still runs";
            pids.push_back(pid);
        }
        // The launcher, gone, waited for the tidy program's clean-up.
        EXPECT_TRUE(std::filesystem::exists(mark)) << "the tidy program was ended before its clean-up was done";
        for (const pid_t group : {pids[1], pids[3]}) {
            EXPECT_TRUE(waitWhile([&] { return groupRuns(group); })) << "process group " << group << " still runs";
        }
    }
}

// When the launcher is gone the program's handle says so: no exit code, no
// end to wait for, no new start, each with the launcher's going for a reason.
TEST(ChildLauncherTest, ALauncherThatIsGoneIsAnErrorNotAnEndOfTheProgram) {
    for (const auto& [how, signal] : {std::pair{"is killed", SIGKILL}, std::pair{"is asked to end", SIGTERM}}) {
        SCOPED_TRACE(std::string("the launcher ") + how);
        std::string output;
        const auto code = runToEnd(selfPath(), {"--launcher-goes", std::to_string(signal)}, ChildProcess::environment(),
                                   &output, 90000);
        ASSERT_EQ(code, std::optional<int>(0)) << output;
        std::istringstream lines(output);
        std::string looks, programError, secondError;
        std::getline(lines, looks);
        std::getline(lines, programError);
        std::getline(lines, secondError);
        EXPECT_EQ(looks, "running 0, exit code none, waited 0, started 0") << output;
        EXPECT_THAT(programError, ::testing::StartsWith("cannot tell whether sleep (process ")) << output;
        EXPECT_THAT(programError, ::testing::HasSubstr(") still runs: the launcher is gone: ")) << output;
        EXPECT_THAT(secondError, ::testing::StartsWith("cannot start true: the launcher is gone: ")) << output;
    }
}

}  // namespace
}  // namespace brevanto::test

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--stand-in") return brevanto::test::runStandIn(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "--launcher-goes") {
        return brevanto::test::runWithLauncherGone(std::atoi(argv[2]));
    }
    // While this process has one thread.
    brevanto::test::ChildLauncher::start();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
