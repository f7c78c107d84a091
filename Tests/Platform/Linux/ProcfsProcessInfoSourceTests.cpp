/*
 * Tests for reading processes from a procfs tree. The static helpers come first: parsing one stat
 * line, turning clock ticks into nanoseconds, and cleaning the executable link's text. Then
 * FakeProcfs builds a directory of numbered folders, each with a stat file and an optional exe
 * symlink, and a source pointed at that root lists them. A last check runs the default source
 * against the real machine and looks for the test's own pid.
 */
#include "Platform/Linux/ProcfsProcessInfoSource.h"

#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <unistd.h>

namespace brevanto {
namespace {

namespace fs = std::filesystem;

// The fields after the name up to and including utime (14) and stime (15).
std::string statTail(unsigned long long utime, unsigned long long stime) {
    // The fixed fields fill positions 3 to 13, so utime and stime land at fields 14 and 15 as the
    // parser counts them; the rest pads the line to full length.
    return " S 1 100 100 0 -1 4194560 2000 0 12 0 " + std::to_string(utime) + " " + std::to_string(stime) +
           " 0 0 20 0 1 0 5000 10000000 300 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

TEST(ProcfsStatLine, NameIsBetweenFirstOpenAndLastCloseParenthesis) {
    struct Case {
        const char* label;
        std::string line;
        std::string comm;
    };
    // The name runs from the first '(' to the last ')', so "123 (a b) c))" gives "a b) c)" and
    // anything field-like inside the parentheses stays part of the name.
    const std::vector<Case> cases = {
        {"plain", "123 (bash)" + statTail(40, 7), "bash"},
        {"spaces", "123 (Web Content)" + statTail(40, 7), "Web Content"},
        {"parentheses and spaces", "123 (a b) c))" + statTail(40, 7), "a b) c)"},
        {"looks like fields", "123 (x) S 1 2 3)" + statTail(40, 7), "x) S 1 2 3"},
        {"opening parenthesis", "123 ((sd-pam)" + statTail(40, 7), "(sd-pam"},
        {"empty", "123 ()" + statTail(40, 7), ""},
        {"newline inside", "123 (two\nlines)" + statTail(40, 7), "two\nlines"},
    };
    for (const auto& c : cases) {
        const auto parsed = ProcfsProcessInfoSource::parseStatLine(c.line);
        ASSERT_TRUE(parsed.has_value()) << c.label;
        EXPECT_EQ(parsed->pid, 123) << c.label;
        EXPECT_EQ(parsed->comm, c.comm) << c.label;
        // Ticks come back as read, with no conversion to time.
        EXPECT_EQ(parsed->userTicks, 40u) << c.label;
        EXPECT_EQ(parsed->systemTicks, 7u) << c.label;
    }
}

TEST(ProcfsStatLine, RefusesLinesWithoutTheShape) {
    // Each line lacks part of the shape: no pid, a non-numeric pid, no closing parenthesis, a
    // missing stime, or a tick field that is negative or not all digits.
    for (const std::string& line : {
             std::string(""),
             std::string("123 bash S 1 2 3"),
             std::string("123 (bash"),
             std::string("abc (bash)") + statTail(1, 2),
             std::string("(bash)") + statTail(1, 2),
             std::string("123 (bash) S 1 100 100 0 -1 4194560 2000 0 12 0 40\n"),  // no stime
             std::string("123 (bash) S 1 100 100 0 -1 4194560 2000 0 12 0 -4 7 0\n"),
             std::string("123 (bash) S 1 100 100 0 -1 4194560 2000 0 12 0 4x 7 0\n"),
         }) {
        EXPECT_FALSE(ProcfsProcessInfoSource::parseStatLine(line).has_value()) << line;
    }
}

TEST(ProcfsStatLine, TicksBecomeNanosecondsWithoutOverflow) {
    // 250 ticks at 100 per second are 2.5 s, which is 2'500'000'000 ns; 3 ticks at 300 per second
    // are 10 ms.
    EXPECT_EQ(ProcfsProcessInfoSource::ticksToNanoseconds(250, 100), 2'500'000'000u);
    EXPECT_EQ(ProcfsProcessInfoSource::ticksToNanoseconds(3, 300), 10'000'000u);
    EXPECT_EQ(ProcfsProcessInfoSource::ticksToNanoseconds(0, 100), 0u);
    // Half the maximum times 10'000'000 ns per tick cannot fit in 64 bits, so the result is
    // expected to stick at UINT64_MAX rather than wrap.
    EXPECT_EQ(ProcfsProcessInfoSource::ticksToNanoseconds(UINT64_MAX / 2, 100), UINT64_MAX);
}

TEST(ProcfsExecutablePath, DropsTheDeletedMark) {
    // Only the trailing " (deleted)" mark is removed; spaces elsewhere in a path stay.
    EXPECT_EQ(ProcfsProcessInfoSource::executablePath("/usr/bin/foo (deleted)"), "/usr/bin/foo");
    EXPECT_EQ(ProcfsProcessInfoSource::executablePath("/usr/bin/foo"), "/usr/bin/foo");
    EXPECT_EQ(ProcfsProcessInfoSource::executablePath("/opt/My App/run"), "/opt/My App/run");
}

// A procfs tree of plain files and links, as the kernel would show it.
class FakeProcfs {
public:
    void process(const std::string& pid, const std::string& statLine, const std::optional<std::string>& exe) {
        const auto folder = dir_.path() / pid;
        fs::create_directories(folder);
        std::ofstream(folder / "stat", std::ios::binary) << statLine;
        // A symlink is made even when its target does not exist, so any path can serve as the exe
        // text.
        if (exe) fs::create_symlink(*exe, folder / "exe");
    }
    void folder(const std::string& name) { fs::create_directories(dir_.path() / name); }
    const fs::path& root() const { return dir_.path(); }

private:
    test::TempDir dir_;
};

TEST(ProcfsProcessInfoSource, ReadsEveryProcessFolderAndMarksTheUnreadableOnes) {
    FakeProcfs proc;
    proc.process("1", "1 (systemd)" + statTail(100, 50), "/usr/lib/systemd/systemd");
    proc.process("42", "42 (Web Content)" + statTail(7, 3), "/opt/Browser/Browser Helper (deleted)");
    proc.process("77", "77 (kworker/0:1)" + statTail(0, 9), std::nullopt);  // kernel thread: no exe
    proc.folder("88");                                                          // ended: no stat
    proc.process("99", "not a stat line", "/bin/true");                         // unreadable
    proc.process("100", "101 (other)" + statTail(1, 1), "/bin/true");           // belongs to another pid
    proc.folder("self");
    proc.folder("sys");
    proc.folder("0123");

    // The second argument is the tick rate: at 100 per second pid 1's 100 user ticks become
    // 1'000'000'000 ns.
    ProcfsProcessInfoSource source(proc.root(), 100);
    auto records = source.allProcesses();
    ASSERT_TRUE(records.has_value());
    // The order in which folders are listed is not fixed, so records are sorted by pid before
    // comparing.
    std::sort(records->begin(), records->end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    // Listed but unreadable processes are answered with their pid alone, so a
    // reader can tell them from processes that are not there.
    const auto unreadable = [](std::int32_t pid) { return ProcessRecord{pid, 0, 0, std::nullopt, std::nullopt, false}; };
    // 88 has no stat, 99 has a garbled one, and 100's stat names pid 101, so all three are
    // unreadable; "self", "sys" and the zero-led "0123" give no record at all.
    const std::vector<ProcessRecord> expected = {
        {1, 1'000'000'000u, 500'000'000u, "/usr/lib/systemd/systemd", "systemd"},
        {42, 70'000'000u, 30'000'000u, "/opt/Browser/Browser Helper", "Web Content"},
        {77, 0u, 90'000'000u, std::nullopt, "kworker/0:1"},
        unreadable(88),
        unreadable(99),
        unreadable(100),
    };
    EXPECT_EQ(*records, expected);
}

TEST(ProcfsProcessInfoSource, MissingRootMeansNoList) {
    ProcfsProcessInfoSource source("/nonexistent-procfs-root", 100);
    // A root that cannot be read gives no list, which is distinct from an empty one.
    EXPECT_FALSE(source.allProcesses().has_value());
}

TEST(ProcfsProcessInfoSource, FindsThisProcessOnTheRealMachine) {
    ProcfsProcessInfoSource source;
    const auto records = source.allProcesses();
    ASSERT_TRUE(records.has_value());
    const auto self = std::find_if(records->begin(), records->end(),
                                   [](const ProcessRecord& r) { return r.pid == ::getpid(); });
    ASSERT_NE(self, records->end());
    ASSERT_TRUE(self->path.has_value());
    // canonical resolves the /proc/self/exe link, so both sides name the same file in the same
    // form.
    EXPECT_EQ(fs::path(*self->path), fs::canonical("/proc/self/exe"));
}

}  // namespace
}  // namespace brevanto
