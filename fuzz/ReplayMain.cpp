// Runs a fuzz target's entry point over saved inputs, without libFuzzer: the
// empty input, every file named on the command line and every regular file
// directly inside every folder named (in name order). The test build runs
// each target this way over its seeds and the findings kept beside them, so a
// target that no longer compiles, or an input that once broke it, fails CI.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool readFile(const std::filesystem::path& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
            if (error) {
                std::fprintf(stderr, "cannot list %s: %s\n", argv[i], error.message().c_str());
                return 2;
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else {
            // A seed folder that moved must not leave a test that replays nothing.
            std::fprintf(stderr, "no such input file or folder: %s\n", argv[i]);
            return 2;
        }
    }

    LLVMFuzzerTestOneInput(nullptr, 0);
    std::string contents;
    for (const auto& input : inputs) {
        if (!readFile(input, contents)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
        // A copy of exactly the input's size, so a read past its end is caught.
        const std::vector<std::uint8_t> data(contents.begin(), contents.end());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("replayed %zu inputs and the empty one\n", inputs.size());
    return 0;
}
