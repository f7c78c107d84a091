#include "Support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace brevanto::test {

namespace {

// A request or a reply is one frame on a stream socket: its length (a
// std::uint64_t), then NUL-separated fields. A stream takes a frame of any
// size, whatever the socket's buffer (an environment of a few hundred KiB).
constexpr std::size_t kLargestMessage = std::size_t(64) << 20;

// How long the launcher waits, when the test program has gone, for programs
// that act on SIGTERM to end by themselves before it kills them.
constexpr auto kTerminationGrace = std::chrono::seconds(10);

int launcherSocket = -1;
pid_t launcherPid = -1;
std::string launcherProblem;  // why start() started none
std::string launcherLost;     // why the launcher no longer answers, once it does not
std::string outputFolder;     // the launcher's private folder for output files
std::mutex launcherMutex;

std::string joinFields(const std::vector<std::string>& fields) {
    std::string message;
    for (const std::string& field : fields) {
        message += field;
        message.push_back('\0');
    }
    return message;
}

std::vector<std::string> splitFields(const std::string& message) {
    std::vector<std::string> fields;
    std::string field;
    for (const char c : message) {
        if (c == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    return fields;
}

// 0, or the errno of the failed write.
int writeAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return 0;
}

// 0 when `size` bytes came, -1 at the end of the stream, else the errno.
int readAll(int socket, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return -1;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

int sendFrame(int socket, const std::string& message) {
    const std::uint64_t length = message.size();
    if (const int error = writeAll(socket, reinterpret_cast<const char*>(&length), sizeof length); error != 0) {
        return error;
    }
    return writeAll(socket, message.data(), message.size());
}

// 0 with the frame in `message`; -1 at the end of the stream; EMSGSIZE for a
// frame over the largest (read and dropped); else the errno.
int receiveFrame(int socket, std::string& message) {
    std::uint64_t length = 0;
    if (const int result = readAll(socket, reinterpret_cast<char*>(&length), sizeof length); result != 0) {
        return result;
    }
    if (length > kLargestMessage) {
        char sink[65536];
        while (length > 0) {
            const std::size_t part = std::min<std::uint64_t>(length, sizeof sink);
            if (const int result = readAll(socket, sink, part); result != 0) return result;
            length -= part;
        }
        return EMSGSIZE;
    }
    message.resize(static_cast<std::size_t>(length));
    return readAll(socket, message.data(), message.size());
}

// ---- the launcher's side: a process with one thread --------------------------------

volatile sig_atomic_t launcherStopping = 0;

void onLauncherStop(int) { launcherStopping = 1; }

// Forks and runs the program in a process group of its own; its pid, or an
// error text.
std::vector<std::string> launch(const std::vector<std::string>& request) {
    // start, output file, argument count, arguments..., environment...
    if (request.size() < 4) return {"error", "malformed start request"};
    const std::string& outputFile = request[1];
    const std::size_t argumentCount = std::strtoul(request[2].c_str(), nullptr, 10);
    if (argumentCount == 0 || 3 + argumentCount > request.size()) return {"error", "malformed start request"};
    std::vector<char*> arguments;
    for (std::size_t i = 0; i < argumentCount; ++i) arguments.push_back(const_cast<char*>(request[3 + i].c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (std::size_t i = 3 + argumentCount; i < request.size(); ++i) {
        environment.push_back(const_cast<char*>(request[i].c_str()));
    }
    environment.push_back(nullptr);

    // The child says over this pipe why it could not run the program; a
    // successful exec closes it unwritten.
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) return {"error", std::string("pipe: ") + std::strerror(errno)};
    const pid_t launcher = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(failure[0]);
        ::close(failure[1]);
        return {"error", std::string("fork: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        // Its own group: ending the group ends what it starts too.
        ::setpgid(0, 0);
        // Asked to end should the launcher itself be killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != launcher) ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = outputFile.empty()
                               ? ::open("/dev/null", O_WRONLY)
                               : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (input < 0 || output < 0) {
            const int error = errno;
            (void)!::write(failure[1], &error, sizeof error);
            ::_exit(127);
        }
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        // Nothing else of the launcher's (the test program's socket) goes on.
        ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
        ::execvpe(arguments[0], arguments.data(), environment.data());
        const int error = errno;
        (void)!::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    // Set from both sides, so the group exists whichever runs first.
    ::setpgid(pid, pid);
    ::close(failure[1]);
    int error = 0;
    ssize_t got;
    while ((got = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(failure[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        return {"error", std::strerror(error)};
    }
    return {"started", std::to_string(pid)};
}

// The program's wait status once it ended. It is not reaped: a program that
// ended stays a zombie until it is forgotten, so its id, which is its
// group's, is no one else's while the launcher may still signal the group.
std::optional<int> endedStatus(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid) {
        return std::nullopt;
    }
    switch (info.si_code) {
        case CLD_EXITED: return (info.si_status & 0xff) << 8;
        case CLD_DUMPED: return info.si_status | 0x80;
        default: return info.si_status;  // killed by the signal
    }
}

// Whether a process of one of `groups` runs that may still act on SIGTERM:
// one that is neither a zombie nor ignoring it.
bool groupsStillEnding(const std::set<pid_t>& groups) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return false;
    bool ending = false;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        std::ifstream statFile(folder + "/stat");
        std::string stat;
        std::getline(statFile, stat);
        // "pid (name) state ppid pgrp ...": the name may hold anything, up to the last ')'.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        char state = 0;
        long parent = 0, group = 0;
        if (!(fields >> state >> parent >> group)) continue;
        if (groups.count(static_cast<pid_t>(group)) == 0 || state == 'Z' || state == 'X') continue;
        std::ifstream statusFile(folder + "/status");
        bool ignoresTerm = false;
        for (std::string line; std::getline(statusFile, line);) {
            if (line.rfind("SigIgn:", 0) == 0) {
                const unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
                ignoresTerm = (ignored >> (SIGTERM - 1)) & 1U;
                break;
            }
        }
        if (!ignoresTerm) {
            ending = true;
            break;
        }
    }
    ::closedir(processes);
    return ending;
}

// Ends every group the launcher started: asked first, then made to.
void endGroups(const std::set<pid_t>& children) {
    for (const pid_t pid : children) ::kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kTerminationGrace;
    while (groupsStillEnding(children) && std::chrono::steady_clock::now() < deadline) ::usleep(10000);
    for (const pid_t pid : children) ::kill(-pid, SIGKILL);
    for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
}

[[noreturn]] void serve(int socket, const std::string& folder) {
    std::set<pid_t> children;
    std::map<pid_t, int> ended;
    // SIGTERM is only taken while waiting for a request, which it ends as the
    // test program's going does.
    sigset_t blocked;
    sigset_t waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGTERM);
    while (!launcherStopping) {
        pollfd request{socket, POLLIN, 0};
        const int ready = ::ppoll(&request, 1, nullptr, &waiting);
        if (launcherStopping) break;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        std::string message;
        const int received = receiveFrame(socket, message);
        if (received == EMSGSIZE) {
            if (sendFrame(socket, joinFields({"error", "the request is larger than the launcher takes"})) != 0) break;
            continue;
        }
        if (received != 0) break;  // the test program went
        const std::vector<std::string> fields = splitFields(message);
        if (fields.empty()) continue;
        const std::string& verb = fields[0];
        const pid_t pid = fields.size() > 1 ? static_cast<pid_t>(std::atoi(fields[1].c_str())) : -1;
        std::vector<std::string> reply;
        if (verb == "start") {
            reply = launch(fields);
            if (reply[0] == "started") children.insert(std::atoi(reply[1].c_str()));
        } else if (verb == "poll" && children.count(pid) != 0) {
            if (ended.count(pid) == 0) {
                if (const std::optional<int> status = endedStatus(pid)) ended[pid] = *status;
            }
            if (ended.count(pid) != 0) {
                reply = {"ended", std::to_string(ended[pid])};
            } else {
                reply = {"running"};
            }
        } else if (verb == "signal" && children.count(pid) != 0 && fields.size() > 2) {
            if (ended.count(pid) == 0) ::kill(pid, std::atoi(fields[2].c_str()));
            reply = {"done"};
        } else if (verb == "forget" && children.count(pid) != 0) {
            // The group goes whole, with whatever the program left running.
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            children.erase(pid);
            ended.erase(pid);
            reply = {"done"};
        } else {
            reply = {"error", "unknown request " + verb};
        }
        if (sendFrame(socket, joinFields(reply)) != 0) break;
    }
    // Whatever still runs ends with the test program.
    endGroups(children);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ::_exit(0);
}

// ---- the test program's side ---------------------------------------------------------

// The launcher's answer, or {"error", why} when it gave none. Once the
// connection fails (the launcher is gone, or a frame went half across) no
// later request is sent: each gets the same why.
std::vector<std::string> ask(const std::vector<std::string>& request) {
    std::lock_guard lock(launcherMutex);
    if (!launcherLost.empty()) return {"error", launcherLost};
    if (launcherSocket < 0) {
        return {"error", "the test program started no launcher (ChildLauncher::start)" +
                             (launcherProblem.empty() ? std::string() : ": " + launcherProblem)};
    }
    const std::string message = joinFields(request);
    if (message.size() > kLargestMessage) {
        return {"error", "the request to the launcher is too large: " + std::to_string(message.size()) +
                             " bytes, at most " + std::to_string(kLargestMessage)};
    }
    if (const int error = sendFrame(launcherSocket, message); error != 0) {
        launcherLost = error == EPIPE || error == ECONNRESET
                           ? "the launcher is gone: its end of the connection is closed"
                           : std::string("cannot send the request to the launcher: ") + std::strerror(error);
        return {"error", launcherLost};
    }
    std::string reply;
    const int received = receiveFrame(launcherSocket, reply);
    if (received == EMSGSIZE) return {"error", "the launcher's answer is larger than the test program takes"};
    if (received != 0) {
        launcherLost = received == -1 || received == ECONNRESET
                           ? "the launcher is gone: it closed the connection without answering"
                           : std::string("cannot read the launcher's answer: ") + std::strerror(received);
        return {"error", launcherLost};
    }
    return splitFields(reply);
}

// What a reply that is none the request expects says: the launcher's error,
// or the reply itself.
std::string unexpected(const std::vector<std::string>& reply) {
    if (reply.size() == 2 && reply[0] == "error") return reply[1];
    std::string text = "the launcher answered";
    for (const std::string& field : reply) text += " \"" + field + "\"";
    return reply.empty() ? "the launcher answered nothing" : text;
}

// None without a launcher (no program starts then).
std::string newOutputFile() {
    static std::atomic<int> counter = 0;
    if (outputFolder.empty()) return {};
    return outputFolder + "/" + std::to_string(++counter) + ".out";
}

}  // namespace

void ChildLauncher::start() {
    if (launcherSocket >= 0) return;
    // The output files' folder, private to this user, made before the fork
    // so the launcher removes it when it ends.
    std::string folder = (std::filesystem::temp_directory_path() / "brevanto-children-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        launcherProblem = "cannot make a private folder in " + std::filesystem::temp_directory_path().string() +
                          ": " + std::strerror(errno);
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        launcherProblem = std::string("socketpair: ") + std::strerror(errno);
        ::rmdir(folder.c_str());
        return;
    }
    const pid_t testProgram = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        launcherProblem = std::string("fork: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        ::rmdir(folder.c_str());
        return;
    }
    if (pid == 0) {
        ::close(ends[0]);
        // SIGTERM, and the test program's death, which sends it, make the
        // launcher end what it started before it ends; it also sees the test
        // program go by its end of the socket closing.
        struct sigaction stop {};
        stop.sa_handler = onLauncherStop;
        sigemptyset(&stop.sa_mask);
        ::sigaction(SIGTERM, &stop, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != testProgram) launcherStopping = 1;
        // The launcher reaps its own children; a signal of the test
        // program's handling is none of its business.
        ::signal(SIGINT, SIG_IGN);
        serve(ends[1], folder);
    }
    ::close(ends[1]);
    launcherSocket = ends[0];
    launcherPid = pid;
    outputFolder = folder;
}

bool ChildLauncher::available() { return launcherSocket >= 0; }

pid_t ChildLauncher::pid() { return launcherSocket >= 0 ? launcherPid : -1; }

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
    if (pid_ > 0) ask({"forget", std::to_string(pid_)});
    removeOutput();
}

void ChildProcess::removeOutput() {
    if (outputFile_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(outputFile_, ignored);
    outputFile_.clear();
}

std::vector<std::string> ChildProcess::environment(const std::vector<std::string>& set,
                                                   const std::vector<std::string>& unset) {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = nameOf(text);
        bool dropped = false;
        for (const std::string& u : unset) dropped = dropped || u == name;
        for (const std::string& s : set) dropped = dropped || nameOf(s) == name;
        if (!dropped) result.push_back(text);
    }
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& variables) {
    if (pid_ > 0) {
        ask({"forget", std::to_string(pid_)});
        pid_ = -1;
    }
    finished_ = false;
    status_ = 0;
    error_.clear();
    program_ = program;
    // A new file each time, made by the program's start, never one that is there already.
    removeOutput();
    outputFile_ = newOutputFile();
    std::vector<std::string> request{"start", outputFile_, std::to_string(arguments.size() + 1), program};
    request.insert(request.end(), arguments.begin(), arguments.end());
    request.insert(request.end(), variables.begin(), variables.end());
    const std::vector<std::string> reply = ask(request);
    if (reply.size() == 2 && reply[0] == "started") {
        pid_ = static_cast<pid_t>(std::atoi(reply[1].c_str()));
        return true;
    }
    error_ = "cannot start " + program + ": " + unexpected(reply);
    return false;
}

std::string ChildProcess::described() const { return program_ + " (process " + std::to_string(pid_) + ")"; }

void ChildProcess::poll() {
    if (pid_ <= 0 || finished_ || !error_.empty()) return;
    const std::vector<std::string> reply = ask({"poll", std::to_string(pid_)});
    if (reply.size() == 2 && reply[0] == "ended") {
        finished_ = true;
        status_ = std::atoi(reply[1].c_str());
    } else if (reply.size() != 1 || reply[0] != "running") {
        // Not an end: whether it ended, and how, is not known.
        error_ = "cannot tell whether " + described() + " still runs: " + unexpected(reply);
    }
}

bool ChildProcess::running() {
    poll();
    return pid_ > 0 && !finished_ && error_.empty();
}

std::optional<int> ChildProcess::exitCode() {
    poll();
    if (!finished_) return std::nullopt;
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return std::nullopt;
}

bool ChildProcess::exitedNormally() {
    poll();
    return finished_ && WIFEXITED(status_);
}

bool ChildProcess::waitForFinished(int ms, const std::function<void()>& whileWaiting) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (whileWaiting) whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return finished_;
}

void ChildProcess::signal(int number) {
    if (pid_ <= 0 || finished_ || !error_.empty()) return;
    const std::vector<std::string> reply = ask({"signal", std::to_string(pid_), std::to_string(number)});
    if (reply.size() != 1 || reply[0] != "done") error_ = "cannot signal " + described() + ": " + unexpected(reply);
}

void ChildProcess::terminate() { signal(SIGTERM); }

void ChildProcess::kill() { signal(SIGKILL); }

std::string ChildProcess::output() const {
    if (outputFile_.empty()) return {};
    std::ifstream file(outputFile_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<int> runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& variables, std::string* output, int ms,
                            const std::function<void()>& whileWaiting) {
    ChildProcess child;
    if (!child.start(program, arguments, variables)) {
        if (output != nullptr) *output = child.error();
        return std::nullopt;
    }
    const bool ended = child.waitForFinished(ms, whileWaiting);
    if (output != nullptr) *output = child.error().empty() ? child.output() : child.error() + "\n" + child.output();
    if (!ended) return std::nullopt;
    return child.exitCode();
}

}  // namespace brevanto::test
