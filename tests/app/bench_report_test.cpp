/*
 * Checks the bench report helpers: the printed summary for no frames and for three frames, the CSV
 * writer, quantiles, the load-time clamp, the readback byte count and the centre crop used for
 * thumbnails. The summary helper prints into a temporary stdio file and reads it back, so the
 * tests match exact substrings of the formatted text, spaces included.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/bench_report.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

std::string summary(const std::vector<BenchFrameTimings>& frames, const std::string& csv = "") {
    std::FILE* f = std::tmpfile();
    printBenchSummary(f, frames, 1280, 720, csv);
    std::rewind(f);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
    std::fclose(f);
    return text;
}

TEST(BenchReport, NoFramesGiveZeroStatisticsAndAnEmptyCsv) {
    const std::string text = summary({});
    EXPECT_NE(text.find("\nBench: 0 frames at 1280x720 (0 to 0)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TOTAL                                 0.00      0.00      0.00      0.00\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("frames per second: 0.0 at median, 0.0 at p95"), std::string::npos);
    EXPECT_NE(text.find("slowest frames:\n"), std::string::npos);
    EXPECT_EQ(text.find("per area"), std::string::npos);
    // With no csv path given, the summary prints no CSV line at all.
    EXPECT_EQ(text.find("CSV"), std::string::npos);

    testkit::TempDir dir;
    const auto path = (dir.path() / "bench.csv").string();
    ASSERT_TRUE(writeBenchCsv(path, {}));
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(),
              "frame,area,sim_ms,prep_ms,submit_ms,batch_ms,upload_ms,encode_ms,load_ms,gpu_wait_ms,total_ms,objects,"
              "triangles,draws\n");
    // Writing into a directory that does not exist makes writeBenchCsv return false rather than
    // create the directory.
    EXPECT_FALSE(writeBenchCsv((dir.path() / "missing" / "x.csv").string(), {}));
}

TEST(BenchReport, QuantilesSlowestFramesAndAreas) {
    std::vector<BenchFrameTimings> frames(3);
    const double totals[] = {20, 10, 30};
    const std::uint32_t areas[] = {7, 0, 7};
    for (std::size_t i = 0; i < 3; ++i) {
        frames[i].frame = static_cast<std::uint32_t>(i + 5);
        frames[i].area = areas[i];
        frames[i].totalMs = totals[i];
        frames[i].triangles = 1000 * (i + 1);
    }
    // Sorted, the values are 10, 20, 30. The 0.5 quantile picks 20 and the 0.95 quantile picks 30,
    // so the result is one of the values and not a linear interpolation, which would give 29.
    EXPECT_EQ(benchQuantile({20, 10, 30}, 0.5), 20.0);
    EXPECT_EQ(benchQuantile({20, 10, 30}, 0.95), 30.0);
    const std::string text = summary(frames, "out.csv");
    EXPECT_NE(text.find("Bench: 3 frames at 1280x720 (5 to 7)"), std::string::npos) << text;
    // Of the three totals, 20 is both the median and the mean, and 30 is both the p95 and the
    // maximum.
    EXPECT_NE(text.find("TOTAL                                20.00     30.00     30.00     20.00\n"), std::string::npos)
        << text;
    // Frames per second are 1000 divided by the frame time: 1000/20 = 50.0 and 1000/30 = 33.3.
    EXPECT_NE(text.find("frames per second: 50.0 at median, 33.3 at p95"), std::string::npos);
    // Slowest first.
    const auto first = text.find("         7      7     30.00");
    // Each slowest-frames row shows frame, area and total, and the rows are expected for frames 7,
    // 5 and 6 in falling order of total.
    const auto second = text.find("         5      7     20.00");
    const auto third = text.find("         6      0     10.00");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, second);
    // In the per-area table, area 7 holds frames of 20 and 30 ms and shows 30.00 as its median, so
    // with two values the 0.5 quantile takes the upper one.
    EXPECT_LT(second, third);
    // Area 0 stays out of the per-area table.
    EXPECT_NE(text.find("per area:\n    area   frames    median       p95       max\n       7        2     30.00     30.00     30.00\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nCSV : out.csv\n"), std::string::npos);

    BenchFrameTimings over;
    over.renderMs = 1.0;
    over.prepMs = 0.7;
    over.submitMs = 0.7;
    // Render time 1.0 minus prep 0.7 and submit 0.7 would be -0.4, and benchLoadMs holds the
    // result at zero.
    EXPECT_EQ(benchLoadMs(over), 0.0);
}

TEST(BenchReport, ReadbackSizesAndThumbnailCrop) {
    EXPECT_EQ(readbackBytes(1280, 720), 1280u * 720u * 4u);
    EXPECT_EQ(readbackBytes(0, 720), std::nullopt);
    // 32768 x 32768 x 4 is exactly 2^32 bytes and is refused, while one row fewer, 2^32 - 131072
    // bytes, is accepted.
    EXPECT_EQ(readbackBytes(32768, 32768), std::nullopt);  // 4 GiB: beyond one transfer
    EXPECT_EQ(readbackBytes(32768, 32767), 32768u * 32767u * 4u);
    // The product overflows 64 bits, and the helper reports no size rather than a wrapped value.
    EXPECT_EQ(readbackBytes(UINT64_MAX, 2), std::nullopt);

    const struct {
        std::uint32_t w, h;
        bool margin;
        std::uint32_t kept;
    } cases[] = {{1280, 720, true, 960}, {1024, 768, true, 1024}, {1280, 720, false, 1280}, {7, 3, true, 4}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> pixels(std::size_t{c.w} * c.h * 4);
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x) pixels[(std::size_t{y} * c.w + x) * 4] = static_cast<std::uint8_t>(x);
        std::uint32_t width = c.w;
        const auto out = thumbnailSource(pixels, width, c.h, c.margin);
        EXPECT_EQ(width, c.kept) << c.w << "x" << c.h;
        ASSERT_EQ(out.size(), std::size_t{c.kept} * c.h * 4);
        // The kept columns are the centre ones, on every row.
        EXPECT_EQ(out[0], static_cast<std::uint8_t>((c.w - c.kept) / 2));
        EXPECT_EQ(out[(std::size_t{c.h - 1} * c.kept) * 4], static_cast<std::uint8_t>((c.w - c.kept) / 2));
    }
}

}  // namespace
}  // namespace velmora::debug
