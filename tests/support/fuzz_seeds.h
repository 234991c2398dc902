#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::testkit {

// The source tree's root. The compiler may name this file relative to the build folder,
// which holds the test program (or is the folder it runs in), so the name is tried against
// each folder above the program and above the working folder.
inline std::filesystem::path sourceRoot() {
    namespace fs = std::filesystem;
    const fs::path self = __FILE__;  // <root>/tests/support/fuzz_seeds.h
    const auto rootOf = [](const fs::path& header) { return header.parent_path().parent_path().parent_path(); };
    std::error_code ec;
    if (self.is_absolute()) return rootOf(self);
    std::vector<fs::path> starts;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) starts.push_back(program.parent_path());
    const fs::path cwd = fs::current_path(ec);
    if (!ec) starts.push_back(cwd);
    for (fs::path folder : starts) {
        for (int up = 0; up < 8 && !folder.empty(); ++up, folder = folder.parent_path()) {
            if (fs::exists(folder / self, ec)) return rootOf(fs::weakly_canonical(folder / self, ec));
            if (folder == folder.parent_path()) break;
        }
    }
    return {};
}

// The seed files of a fuzz target (fuzz/seeds/<target>), in the folder's order; empty when
// the target has none. A fuzz target starts its search from these, so each should be a file
// its reader accepts.
inline std::vector<std::vector<std::uint8_t>> fuzzSeeds(const char* target) {
    const std::filesystem::path folder = sourceRoot() / "fuzz" / "seeds" / target;
    std::vector<std::vector<std::uint8_t>> seeds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        seeds.push_back(readFileBytes(entry.path()));
    }
    return seeds;
}

}  // namespace velmora::testkit
