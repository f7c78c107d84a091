#pragma once
// Other programs (the real desktop program, xdotool, an AT-SPI client) run
// for a test program that hosts the application's threads, started without
// forking that process.
//
// A fork (or Qt's clone for QProcess) from a process whose threads run makes
// ThreadSanitizer lose track of them: reports on shared pointers and
// cancellation states that no other run shows, or a child that dies at its
// first thread. So the test program's entry calls `ChildLauncher::start()`
// first, while it still has one thread: that forks a small launcher process
// that does nothing but start, watch and signal programs at the test
// program's request, over a socket.
//
// Each program runs in a process group of its own, so ending it ends what it
// started too. When the test program goes, however it goes (it returns, exits
// without clean-up, is killed or aborts), the launcher sees its end of the
// socket close and ends every group it started: it asks them with SIGTERM,
// waits a bounded time for those that act on it, then kills what is left,
// and only then ends itself. The programs' output files are in a folder of
// the launcher's own (mode 0700), which it removes at its end.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brevanto::test {

class ChildLauncher {
public:
    // Forks the launcher; call before the process starts any thread. Does
    // nothing when it runs already.
    static void start();
    // Whether the launcher runs (start() was called and it answered).
    static bool available();
    // The launcher's process id; -1 when it does not run.
    static pid_t pid();
};

// One program started through the launcher. Its standard output and error go
// to one file of its own, read back by `output()`.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();  // kills the program's process group, the program and what it started
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The environment a program gets: this process's own, with `set` entries
    // ("NAME=value") added or replacing and `unset` names taken out.
    static std::vector<std::string> environment(const std::vector<std::string>& set = {},
                                                const std::vector<std::string>& unset = {});

    // Starts `program` (found on PATH when it has no slash) with `arguments`
    // and the environment `variables`; false when it cannot start (then
    // `error()` says why).
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& variables = ChildProcess::environment());
    // False once it ended, and once the launcher cannot tell (see `error()`).
    bool running();
    pid_t pid() const { return pid_; }
    // After the end: the exit code, or 128 + the signal that ended it; none
    // while it runs or when its end is not known.
    std::optional<int> exitCode();
    bool exitedNormally();
    // Waits up to `ms` for the end, calling `whileWaiting` (which may run
    // the caller's event loop) between looks; false when it still runs or
    // its end is not known.
    bool waitForFinished(int ms = 30000, const std::function<void()>& whileWaiting = {});
    // These signal the program itself, by its id (not its group).
    void signal(int number);
    void terminate();
    void kill();
    // All the program wrote so far.
    std::string output() const;
    // Why the program did not start, or why nothing more is known of it: the
    // launcher is gone or answered with an error (which is no end of the
    // program's: it has no exit code then). Empty while all is well.
    const std::string& error() const { return error_; }

private:
    void poll();
    void removeOutput();
    std::string described() const;

    pid_t pid_ = -1;
    bool finished_ = false;
    int status_ = 0;
    std::string program_;
    std::string outputFile_;
    std::string error_;
};

// Runs `program` to its end (or `ms`); its exit code, or none when it did not
// start, did not end in time or the launcher could not tell its end.
// `output` gets what it wrote, after `error()`'s sentence when there is one
// (or only why it did not start).
std::optional<int> runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& variables = ChildProcess::environment(),
                            std::string* output = nullptr, int ms = 30000,
                            const std::function<void()>& whileWaiting = {});

}  // namespace brevanto::test
