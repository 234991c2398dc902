#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velmora::debug {

// The measured phases of one benchmark frame.
struct BenchFrameTimings {
    std::uint32_t frame = 0;
    std::uint32_t area = 0;
    double simMs = 0.0;
    double renderMs = 0.0;
    double gpuWaitMs = 0.0;
    double totalMs = 0.0;
    double prepMs = 0.0;
    double submitMs = 0.0;
    double batchMs = 0.0;
    double uploadMs = 0.0;
    double encodeMs = 0.0;
    std::uint64_t objects = 0;
    std::uint64_t triangles = 0;
    std::uint64_t draws = 0;
};

// The rest of a frame's render time once its measured phases are taken out: area records
// and page textures fetched on the way. Never negative.
double benchLoadMs(const BenchFrameTimings& t);

// The q-quantile of the values (sorted here): the value at min(n - 1, floor((n - 1) q + 0.5)).
double benchQuantile(std::vector<double> values, double q);

// Writes the per-frame CSV; false when the file can't be opened.
bool writeBenchCsv(const std::string& path, const std::vector<BenchFrameTimings>& frames);

// The summary the benchmark prints: per phase median, 95th percentile, maximum and mean,
// frames per second, the slowest frames and the frame times per area.
void printBenchSummary(std::FILE* out, const std::vector<BenchFrameTimings>& frames, unsigned width, unsigned height,
                       const std::string& csvPath);

// Bytes of a w x h read-back of 4-byte pixels when one transfer can hold them (the size is
// worked out in 64 bits); nothing for an empty or oversized picture.
std::optional<std::uint32_t> readbackBytes(std::uint64_t width, std::uint64_t height);

// The part of a read-back frame the save thumbnail is made from: with a left interface
// margin and a frame wider than 4:3, its centre 4:3 columns; otherwise the frame as it is.
// `width` is updated to the columns kept.
std::vector<std::uint8_t> thumbnailSource(std::vector<std::uint8_t> pixels, std::uint32_t& width, std::uint32_t height,
                                          bool leftMargin);

}  // namespace velmora::debug
