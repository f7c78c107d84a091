#pragma once
// The process's command-line arguments, the executable first, as Foundation's
// process information gives them. main() hands them over once; until then (or
// in a program whose main() never does) they are read from /proc/self/cmdline.
#include <optional>
#include <string>
#include <vector>

namespace brevanto {

// The arguments in order, the executable path first; empty when none can be read.
std::vector<std::string> processArguments();

// Records the arguments main() received; later calls replace them.
void setProcessArguments(int argc, const char* const* argv);

// Replaces the arguments for its lifetime and restores the previous ones after
// (tests use it). Not for use from several threads at once.
class ScopedProcessArguments {
public:
    explicit ScopedProcessArguments(std::vector<std::string> arguments);
    ~ScopedProcessArguments();
    ScopedProcessArguments(const ScopedProcessArguments&) = delete;
    ScopedProcessArguments& operator=(const ScopedProcessArguments&) = delete;

private:
    std::optional<std::vector<std::string>> saved_;
};

}  // namespace brevanto
