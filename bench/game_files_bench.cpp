#include <benchmark/benchmark.h>

#include <string>

#include "core/game_files.h"
#include "core/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Resolution with the installation's own spelling costs one status query per part; a
// lowered name has to enumerate each folder.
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

void BM_Cp1252ToUtf8(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 4096; ++i) text.push_back(static_cast<char>(i & 0xFF));
    for (auto _ : state) benchmark::DoNotOptimize(cp1252ToUtf8(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Cp1252ToUtf8);

}  // namespace
}  // namespace velmora
