// Replays a fuzz target's corpus without a fuzzer: every file named on the command line, or every
// file in a folder named there, goes through LLVMFuzzerTestOneInput once. A crashing input found
// by the fuzzer can be added to the corpus and replayed in every ordinary build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
int RunFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "replay: cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int inputCount = 0;
    int failureCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                failureCount += RunFile(file);
                ++inputCount;
            }
        } else {
            failureCount += RunFile(path);
            ++inputCount;
        }
    }
    // The empty input is always worth a pass.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("replayed %d corpus inputs\n", inputCount);
    return failureCount == 0 ? 0 : 1;
}
