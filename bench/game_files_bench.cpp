#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/game_files.h"
#include "core/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Resolution with the installation's own spelling costs one status query per part; a
// lowered name is looked up in the folder's index, listed once on first use.
void BM_ResolveExactSpelling(benchmark::State& state) {
    testkit::TempDir dir;
    for (int i = 0; i < 200; ++i) dir.write("MESHES/DECORS/M" + std::to_string(i) + ".3DO", std::string("x"));
    GameFiles files{dir.path()};
    for (auto _ : state) benchmark::DoNotOptimize(files.resolve("MESHES/DECORS/M150.3DO"));
}
BENCHMARK(BM_ResolveExactSpelling);

void BM_ResolveFoldedSpelling(benchmark::State& state) {
    testkit::TempDir dir;
    for (int i = 0; i < 200; ++i) dir.write("MESHES/DECORS/M" + std::to_string(i) + ".3DO", std::string("x"));
    GameFiles files{dir.path()};
    for (auto _ : state) benchmark::DoNotOptimize(files.resolve("meshes/decors/m150.3do"));
}
BENCHMARK(BM_ResolveFoldedSpelling);

// A folder as large as one copied from a disc. The folded lookup must stay at least 50
// times faster than scanning the folder, as every lookup did before the index.
constexpr int kLargeFolder = 2000;

void fillLargeFolder(const testkit::TempDir& dir) {
    for (int i = 0; i < kLargeFolder; ++i) dir.write("MESHES/OBJETS/OBJ" + std::to_string(i) + ".3DO", std::string("x"));
}

void BM_ResolveFoldedSpellingLargeFolder(benchmark::State& state) {
    testkit::TempDir dir;
    fillLargeFolder(dir);
    GameFiles files{dir.path()};
    for (auto _ : state) benchmark::DoNotOptimize(files.resolve("meshes/objets/obj1500.3do"));
}
BENCHMARK(BM_ResolveFoldedSpellingLargeFolder);

// The scan the index replaces: the folder's entries, lowered one by one, up to the match.
void BM_ScanLargeFolder(benchmark::State& state) {
    testkit::TempDir dir;
    fillLargeFolder(dir);
    const std::filesystem::path folder = dir.path() / "MESHES" / "OBJETS";
    const std::string wanted = "obj1500.3do";
    for (auto _ : state) {
        std::filesystem::path found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (asciiLower(entry.path().filename().string()) == wanted) {
                found = entry.path();
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ScanLargeFolder);

void BM_Cp1252ToUtf8(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 4096; ++i) text.push_back(static_cast<char>(i & 0xFF));
    for (auto _ : state) benchmark::DoNotOptimize(cp1252ToUtf8(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Cp1252ToUtf8);

}  // namespace
}  // namespace velmora
