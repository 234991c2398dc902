/*
 * TempDir makes a uniquely named folder under the system temp directory when built and deletes it,
 * with everything inside, when destroyed. makeDir and both write overloads resolve paths relative
 * to that folder and create any missing parent folders first. readFileBytes reads a whole file
 * back as bytes.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmora::testkit {
namespace fs = std::filesystem;

TempDir::TempDir() {
    // Shared by every TempDir in the process, so two folders differ even when random_device
    // repeats a value.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("velmora-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // create_directory returns false when the name already exists, so a collision just moves
        // on to the next candidate; after 100 failures the constructor throws.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("TempDir: cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only entries behind; make them writable so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    }
    // Every filesystem call here takes an error_code, so the destructor never throws, even if
    // removal fails.
    fs::remove_all(path_, ec);
}

fs::path TempDir::makeDir(std::string_view relative) const {
    fs::path p = path_ / fs::path(std::string(relative));
    fs::create_directories(p);
    return p;
}

fs::path TempDir::write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
    fs::path p = path_ / fs::path(std::string(relative));
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This catches a failure to open the file as well as a failure to write it.
    if (!out) throw std::runtime_error("TempDir: cannot write " + p.string());
    return p;
}

fs::path TempDir::write(std::string_view relative, std::string_view text) const {
    return write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> readFileBytes(const fs::path& path) {
    // One read of the whole file: screenshots and saved games run to megabytes, and a
    // character at a time is slow under the sanitizers.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    // This covers both an empty file and a tellg failure, which returns -1; either way the result
    // is an empty vector.
    if (size <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // This trims the vector if fewer bytes were read than tellg reported.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace velmora::testkit
