/*
 * Keeps the process's arguments in one optional vector guarded by one mutex. setProcessArguments
 * fills it from main's argc and argv, ScopedProcessArguments swaps it for a scope and puts the old
 * value back, and processArguments hands out a copy. While nothing has been stored, each call
 * reads and splits /proc/self/cmdline again.
 */
#include "Platform/Foundation/ProcessArguments.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

namespace brevanto {

namespace {

// Function-local statics, so the mutex and the stored value exist on first use, whatever order
// static initialisation takes.
std::mutex& argumentsMutex() {
    static std::mutex mutex;
    return mutex;
}

// None until main() (or a test) sets them.
std::optional<std::vector<std::string>>& storedArguments() {
    static std::optional<std::vector<std::string>> arguments;
    return arguments;
}

// The kernel's copy: NUL-terminated arguments one after another.
std::vector<std::string> readProcCmdline() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    // Each NUL ends one argument, so "a\0\0b\0" gives "a", "" and "b". A last argument without a
    // NUL runs to the end of the bytes.
    while (start < bytes.size()) {
        auto end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        arguments.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    return arguments;
}

}  // namespace

std::vector<std::string> processArguments() {
    {
        std::lock_guard lock(argumentsMutex());
        if (storedArguments()) return *storedArguments();
    }
    return readProcCmdline();
}

void setProcessArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv != nullptr; ++i) {
        if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
    }
    std::lock_guard lock(argumentsMutex());
    storedArguments() = std::move(arguments);
}

ScopedProcessArguments::ScopedProcessArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(argumentsMutex());
    saved_ = std::exchange(storedArguments(), std::move(arguments));
}

ScopedProcessArguments::~ScopedProcessArguments() {
    std::lock_guard lock(argumentsMutex());
    storedArguments() = std::move(saved_);
}

}  // namespace brevanto
