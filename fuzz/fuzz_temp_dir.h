#pragma once

// A private temporary folder for the fuzz targets that work on files: made once with a name
// nobody can guess (mkdtemp) under TMPDIR, emptied between inputs, removed when the target
// ends. Nothing is ever written outside it.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::fuzzing {

class FuzzTempDir {
public:
    static const std::filesystem::path& path() {
        static FuzzTempDir dir;
        return dir.path_;
    }
    // Removes everything below the folder, which stays.
    static void empty() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path(), ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }

private:
    FuzzTempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/velmora-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~FuzzTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
};

}  // namespace velmora::fuzzing
