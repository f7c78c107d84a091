#include "Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace brevanto::test {

namespace {

// One request or reply is one datagram of NUL-separated fields.
constexpr std::size_t kLargestMessage = 1 << 20;

int launcherSocket = -1;
std::mutex launcherMutex;

std::string joinFields(const std::vector<std::string>& fields) {
    std::string message;
    for (const std::string& field : fields) {
        message += field;
        message.push_back('\0');
    }
    return message;
}

std::vector<std::string> splitFields(const char* data, std::size_t size) {
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(data[i]);
        }
    }
    return fields;
}

// ---- the launcher's side: a process with one thread --------------------------------

void sendFields(int socket, const std::vector<std::string>& fields) {
    const std::string message = joinFields(fields);
    while (::send(socket, message.data(), message.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// Forks and runs the program; its pid, or an error text.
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
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != launcher) ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    ::close(failure[1]);
    int error = 0;
    ssize_t got;
    while ((got = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(failure[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        return {"error", std::string("cannot run ") + request[3] + ": " + std::strerror(error)};
    }
    return {"started", std::to_string(pid)};
}

[[noreturn]] void serve(int socket) {
    std::set<pid_t> children;
    std::map<pid_t, int> ended;
    std::vector<char> buffer(kLargestMessage);
    for (;;) {
        const ssize_t size = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (size < 0 && errno == EINTR) continue;
        if (size <= 0) break;  // the test program went
        const std::vector<std::string> request = splitFields(buffer.data(), static_cast<std::size_t>(size));
        if (request.empty()) continue;
        const std::string& verb = request[0];
        const pid_t pid = request.size() > 1 ? static_cast<pid_t>(std::atoi(request[1].c_str())) : -1;
        if (verb == "start") {
            const std::vector<std::string> reply = launch(request);
            if (reply[0] == "started") children.insert(std::atoi(reply[1].c_str()));
            sendFields(socket, reply);
        } else if (verb == "poll" && children.count(pid) != 0) {
            if (ended.count(pid) == 0) {
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) ended[pid] = status;
            }
            if (ended.count(pid) != 0) {
                sendFields(socket, {"ended", std::to_string(ended[pid])});
            } else {
                sendFields(socket, {"running"});
            }
        } else if (verb == "signal" && children.count(pid) != 0 && request.size() > 2) {
            // Only a program that has not been reaped: its id is not anyone else's yet.
            if (ended.count(pid) == 0) ::kill(pid, std::atoi(request[2].c_str()));
            sendFields(socket, {"done"});
        } else if (verb == "forget" && children.count(pid) != 0) {
            if (ended.count(pid) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            children.erase(pid);
            ended.erase(pid);
            sendFields(socket, {"done"});
        } else {
            sendFields(socket, {"error", "unknown request " + verb});
        }
    }
    // Whatever still runs ends with the test program: asked first, then made to.
    for (const pid_t pid : children) {
        if (ended.count(pid) == 0) ::kill(pid, SIGTERM);
    }
    for (const pid_t pid : children) {
        if (ended.count(pid) != 0) continue;
        bool gone = false;
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = ::waitpid(pid, nullptr, WNOHANG) == pid;
            if (!gone) ::usleep(10000);
        }
        if (!gone) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ::_exit(0);
}

// ---- the test program's side ---------------------------------------------------------

std::vector<std::string> ask(const std::vector<std::string>& request) {
    std::lock_guard lock(launcherMutex);
    if (launcherSocket < 0) return {"error", "the test program started no launcher (ChildLauncher::start)"};
    const std::string message = joinFields(request);
    if (message.size() > kLargestMessage) return {"error", "request too large"};
    ssize_t sent;
    while ((sent = ::send(launcherSocket, message.data(), message.size(), MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent < 0) return {"error", std::string("the launcher is gone: ") + std::strerror(errno)};
    std::vector<char> buffer(kLargestMessage);
    ssize_t size;
    while ((size = ::recv(launcherSocket, buffer.data(), buffer.size(), 0)) < 0 && errno == EINTR) {
    }
    if (size <= 0) return {"error", "the launcher is gone"};
    return splitFields(buffer.data(), static_cast<std::size_t>(size));
}

std::string newOutputFile() {
    static int counter = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    return (folder / ("brevanto-child-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".out"))
        .string();
}

}  // namespace

void ChildLauncher::start() {
    if (launcherSocket >= 0) return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    const pid_t testProgram = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (pid == 0) {
        ::close(ends[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != testProgram) ::_exit(0);
        // The launcher reaps its own children; a signal of the test
        // program's handling is none of its business.
        ::signal(SIGINT, SIG_IGN);
        serve(ends[1]);
    }
    ::close(ends[1]);
    launcherSocket = ends[0];
}

bool ChildLauncher::available() { return launcherSocket >= 0; }

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
    if (pid_ > 0) ask({"forget", std::to_string(pid_)});
    if (!outputFile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(outputFile_, ignored);
    }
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
    if (outputFile_.empty()) outputFile_ = newOutputFile();
    std::vector<std::string> request{"start", outputFile_, std::to_string(arguments.size() + 1), program};
    request.insert(request.end(), arguments.begin(), arguments.end());
    request.insert(request.end(), variables.begin(), variables.end());
    const std::vector<std::string> reply = ask(request);
    if (reply.size() == 2 && reply[0] == "started") {
        pid_ = static_cast<pid_t>(std::atoi(reply[1].c_str()));
        return true;
    }
    error_ = reply.size() > 1 ? reply[1] : "no answer from the launcher";
    return false;
}

void ChildProcess::poll() {
    if (pid_ <= 0 || finished_) return;
    const std::vector<std::string> reply = ask({"poll", std::to_string(pid_)});
    if (reply.size() == 2 && reply[0] == "ended") {
        finished_ = true;
        status_ = std::atoi(reply[1].c_str());
    } else if (reply.empty() || reply[0] != "running") {
        finished_ = true;
        status_ = 0x7f00;  // as an exit with 127
    }
}

bool ChildProcess::running() {
    poll();
    return pid_ > 0 && !finished_;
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
    return pid_ > 0;
}

void ChildProcess::signal(int number) {
    if (pid_ > 0 && !finished_) ask({"signal", std::to_string(pid_), std::to_string(number)});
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
    if (output != nullptr) *output = child.output();
    if (!ended) return std::nullopt;
    return child.exitCode();
}

}  // namespace brevanto::test
