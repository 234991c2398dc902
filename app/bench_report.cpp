/*
 * Turns per-frame benchmark timings into a CSV file and a printed summary. It also holds two
 * helpers for frame read-back: the transfer-size check and the thumbnail crop. The CSV and the
 * summary both derive the load time with benchLoadMs instead of storing it, and every percentile
 * comes from benchQuantile. The summary keeps nine named columns whose order matches the per-frame
 * array filled for each frame. TOTAL must stay ninth, because the frames-per-second line reads it
 * by index.
 */
#include "app/bench_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>

namespace velmora::debug {
namespace {

// One row of the summary table: its label and every frame's value for that phase.
struct Column {
    const char* name;
    std::vector<double> values;
};

}  // namespace

double benchLoadMs(const BenchFrameTimings& t) {
    // The clamp turns a frame whose measured phases add up past its render time into 0 instead of
    // a negative load.
    return std::max(t.renderMs - t.prepMs - t.submitMs - t.batchMs - t.uploadMs - t.encodeMs, 0.0);
}

// The vector is taken by value, so sorting leaves the caller's data alone. For example, with 20
// values and q = 0.95, the index is floor(19 × 0.95 + 0.5) = floor(18.55) = 18, the second largest
// value.
double benchQuantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t last = values.size() - 1;
    const auto index = static_cast<std::size_t>(std::floor(static_cast<double>(last) * q + 0.5));
    // The min keeps a q above 1 from indexing past the end.
    return values[std::min(last, index)];
}

bool writeBenchCsv(const std::string& path, const std::vector<BenchFrameTimings>& frames) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    // The header's fourteen names must stay in the order of the fprintf arguments below. load_ms
    // is computed per row, not read from the timings.
    std::fputs("frame,area,sim_ms,prep_ms,submit_ms,batch_ms,upload_ms,encode_ms,load_ms,gpu_wait_ms,total_ms,objects,"
               "triangles,draws\n",
               f);
    for (const BenchFrameTimings& t : frames) {
        // The 64-bit counters are cast to size_t to match %zu.
        std::fprintf(f, "%u,%u,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%zu,%zu,%zu\n", t.frame, t.area, t.simMs,
                     t.prepMs, t.submitMs, t.batchMs, t.uploadMs, t.encodeMs, benchLoadMs(t), t.gpuWaitMs, t.totalMs,
                     static_cast<std::size_t>(t.objects), static_cast<std::size_t>(t.triangles),
                     static_cast<std::size_t>(t.draws));
    }
    // fclose flushes the buffered rows, so a write that fails at the end shows up here as false.
    return std::fclose(f) == 0;
}

void printBenchSummary(std::FILE* out, const std::vector<BenchFrameTimings>& frames, unsigned width, unsigned height,
                       const std::string& csvPath) {
    std::vector<Column> columns{{"engine (simulation)", {}},   {"preparation", {}},   {"queueing (submitScene)", {}},
                                {"bucket sort", {}},           {"vertex upload", {}}, {"render pass (CPU)", {}},
                                {"loads (areas, textures)", {}}, {"GPU wait", {}},    {"TOTAL", {}}};
    for (const BenchFrameTimings& t : frames) {
        // Same order as columns: entry i feeds columns[i].
        const double values[9] = {t.simMs,    t.prepMs,   t.submitMs,      t.batchMs,  t.uploadMs,
                                  t.encodeMs, benchLoadMs(t), t.gpuWaitMs, t.totalMs};
        for (std::size_t i = 0; i < 9; ++i) columns[i].values.push_back(values[i]);
    }
    // The range shows the first and last stored frames' numbers, or 0 to 0 when no frames were
    // recorded.
    std::fprintf(out, "\nBench: %zu frames at %ux%u (%u to %u)\n", frames.size(), width, height,
                 frames.empty() ? 0u : frames.front().frame, frames.empty() ? 0u : frames.back().frame);
    std::fprintf(out, "%-32s %9s %9s %9s %9s\n", "phase (ms)", "median", "p95", "max", "mean");
    for (const Column& c : columns) {
        // An empty column prints zeros instead of dividing by zero or dereferencing an end
        // iterator.
        const double mean =
            c.values.empty() ? 0.0 : std::accumulate(c.values.begin(), c.values.end(), 0.0) / static_cast<double>(c.values.size());
        const double max = c.values.empty() ? 0.0 : *std::max_element(c.values.begin(), c.values.end());
        std::fprintf(out, "%-32s %9.2f %9.2f %9.2f %9.2f\n", c.name, benchQuantile(c.values, 0.5),
                     benchQuantile(c.values, 0.95), max, mean);
    }
    // Index 8 is TOTAL. 1000 divided by the milliseconds gives frames per second, so a 16.0 ms
    // median prints 62.5.
    const double median = benchQuantile(columns[8].values, 0.5);
    const double p95 = benchQuantile(columns[8].values, 0.95);
    std::fprintf(out,
                 "frames per second: %.1f at median, %.1f at p95 (one engine step per drawn frame; the window does one "
                 "every other frame at 60 Hz)\n",
                 median > 0.0 ? 1000.0 / median : 0.0, p95 > 0.0 ? 1000.0 / p95 : 0.0);

    std::fprintf(out, "\nslowest frames:\n  %8s %6s %9s %9s %9s %9s %9s %9s\n", "frame", "area", "total", "engine",
                 "queueing", "upload", "gpu", "triangles");
    std::vector<const BenchFrameTimings*> slowest;
    for (const BenchFrameTimings& t : frames) slowest.push_back(&t);
    // Pointers avoid copying the records. stable_sort keeps equal totals in recording order, and
    // at most eight rows are printed.
    std::stable_sort(slowest.begin(), slowest.end(),
                     [](const BenchFrameTimings* a, const BenchFrameTimings* b) { return a->totalMs > b->totalMs; });
    for (std::size_t i = 0; i < std::min<std::size_t>(slowest.size(), 8); ++i) {
        const BenchFrameTimings& t = *slowest[i];
        std::fprintf(out, "  %8u %6u %9.2f %9.2f %9.2f %9.2f %9.2f %9zu\n", t.frame, t.area, t.totalMs, t.simMs,
                     t.submitMs, t.uploadMs, t.gpuWaitMs, static_cast<std::size_t>(t.triangles));
    }

    std::map<std::uint32_t, std::vector<double>> perArea;
    for (const BenchFrameTimings& t : frames)
        if (t.area != 0) perArea[t.area].push_back(t.totalMs);
    if (!perArea.empty()) {
        std::fprintf(out, "\nper area:\n  %6s %8s %9s %9s %9s\n", "area", "frames", "median", "p95", "max");
        // The map lists areas in ascending order. Each list holds at least one value, so
        // max_element always has an element to return.
        for (const auto& [area, totals] : perArea) {
            std::fprintf(out, "  %6u %8zu %9.2f %9.2f %9.2f\n", area, totals.size(), benchQuantile(totals, 0.5),
                         benchQuantile(totals, 0.95), *std::max_element(totals.begin(), totals.end()));
        }
    }
    if (!csvPath.empty()) std::fprintf(out, "\nCSV : %s\n", csvPath.c_str());
}

std::optional<std::uint32_t> readbackBytes(std::uint64_t width, std::uint64_t height) {
    // With both sides limited to 32 bits, width × height fits in 64 bits. The division below
    // catches the × 4 wrapping, and totals beyond 32 bits are refused. For example, 1280 × 720
    // gives 3686400 bytes.
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
    const std::uint64_t bytes = width * height * 4;
    if (bytes / 4 / height != width || bytes > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

std::vector<std::uint8_t> thumbnailSource(std::vector<std::uint8_t> pixels, std::uint32_t& width, std::uint32_t height,
                                          bool leftMargin) {
    // Nothing is cropped without the margin, or when height × 4 ≥ width × 3 (4:3 or narrower). The
    // test runs in 64 bits so large sizes don't wrap.
    if (!leftMargin || std::uint64_t{height} * 4 >= std::uint64_t{width} * 3) return pixels;
    // For example, at 1280 × 720 the kept width is 960 columns and first is 160, so 160 columns
    // are cut from each side.
    const auto kept = static_cast<std::uint32_t>(std::uint64_t{height} * 4 / 3);
    const std::uint32_t first = (width - kept) / 2;
    // A buffer holding fewer than height full rows is returned uncropped rather than read past its
    // end.
    if (pixels.size() / 4 / width < height) return pixels;
    std::vector<std::uint8_t> cropped(std::size_t{kept} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(cropped.data() + std::size_t{y} * kept * 4, pixels.data() + (std::size_t{y} * width + first) * 4,
                    std::size_t{kept} * 4);
    }
    // The caller's width changes only on this path, when a crop was made.
    width = kept;
    return cropped;
}

}  // namespace velmora::debug
