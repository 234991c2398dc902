/*
 * Benchmarks texture and model decoding: the LZSS decompressor against LZ4's decoder and a plain
 * memcpy on the same 64 KiB pictures, the decoding of a 3DT file of eight compressed textures, and
 * the parsing of a synthetic 3DO model. benchImage gives a seeded noisy texture for argument 0 and
 * a flat gradient otherwise, both one byte per pixel. Each decompressor is checked once against
 * the picture before timing, and bytes processed counts decoded output, so the three throughput
 * figures compare directly.
 */
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "formats/lzss.h"
#include "formats/three_do.h"
#include "formats/three_dt.h"
#include "tests/support/lzss_encoder.h"
#include "tests/support/three_do_builder.h"

namespace velmora {
namespace {

// A 256 x 256 palettised picture with what game textures have: flat areas, repeated
// motifs at short and long distances, and some noise.
std::vector<std::uint8_t> textureImage(std::uint32_t seed) {
    // Fixed seed: the same picture each run, so compressed sizes and ratios repeat;
    // BM_DecodeThreeDt uses seeds 0 to 7 for eight different textures.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> image(256 * 256);
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 256; ++x) {
            // Base value from the 32 x 24 block: at x = 70, y = 50 it is 2 * 7 + 2 * 13 = 40;
            // neither mortar (70 % 32 = 6, 50 % 24 = 2) nor motif ((210 + 250) % 11 = 9) changes
            // it.
            std::uint8_t v = static_cast<std::uint8_t>(((x / 32) * 7 + (y / 24) * 13) & 0xFF);
            if ((x % 32) < 4 || (y % 24) < 2) v = 200;               // mortar lines
            if (((x * 3 + y * 5) % 11) == 0) v = static_cast<std::uint8_t>(v + 1);  // fine motif
            // A hit draws a second number for the value, cut to its low byte, so on average one
            // pixel in 16 is replaced.
            if (rng() % 16 == 0) v = static_cast<std::uint8_t>(rng());            // noise
            image[y * 256 + x] = v;
        }
    }
    return image;
}

// A sky-like picture: a vertical gradient with a few streaks, mostly long runs and copies.
std::vector<std::uint8_t> flatImage() {
    std::vector<std::uint8_t> image(256 * 256);
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 256; ++x) {
            // Each group of four rows shares a value, 0 to 63 down the picture; streaks where (x +
            // 3y) % 97 < 2 add 100, reaching at most 163.
            std::uint8_t v = static_cast<std::uint8_t>(y / 4);
            if ((x + 3 * y) % 97 < 2) v = static_cast<std::uint8_t>(v + 100);
            image[y * 256 + x] = v;
        }
    }
    return image;
}

// Any kind other than 0 gives the flat picture.
std::vector<std::uint8_t> benchImage(std::int64_t kind) { return kind == 0 ? textureImage(1) : flatImage(); }

// Argument 0: a detailed texture; 1: a flat one.
void BM_LzssDecompressTexture(benchmark::State& state) {
    const std::vector<std::uint8_t> image = benchImage(state.range(0));
    const std::vector<std::uint8_t> stream = testkit::compressLzss(image);
    std::vector<std::uint8_t> out(image.size());
    // One checked decode before timing: it must report exactly the picture's size and give it back
    // byte for byte.
    const auto first = formats::decompressLzss(stream, out);
    if (!first.ok() || first.value() != image.size() || out != image) {
        state.SkipWithError("LZSS did not give the picture back");
        return;
    }
    for (auto _ : state) {
        // Every iteration decodes into the same buffer; ClobberMemory keeps the writes from being
        // dropped as unused.
        auto produced = formats::decompressLzss(stream, out);
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
    // Compressed size over picture size, under 1 when the encoder shrinks the picture.
    state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(image.size());
}
BENCHMARK(BM_LzssDecompressTexture)->Arg(0)->Arg(1);

// The same pictures through LZ4's decoder, the yardstick for the one above. Argument 1
// picks LZ4's compressor: 0 its default, 1 its strongest (longer matches, which its
// decoder reads faster). Either way the decoder is LZ4's checked one.
void BM_Lz4DecompressTexture(benchmark::State& state) {
    const std::vector<std::uint8_t> image = benchImage(state.range(0));
    const int imageSize = static_cast<int>(image.size());
    // Sized with LZ4_compressBound so compression has room for any input; a failed compression
    // returns 0, caught by the check below.
    std::vector<char> stream(static_cast<std::size_t>(LZ4_compressBound(imageSize)));
    const char* source = reinterpret_cast<const char*>(image.data());
    const int streamSize =
        state.range(1) == 0
            ? LZ4_compress_default(source, stream.data(), imageSize, static_cast<int>(stream.size()))
            : LZ4_compress_HC(source, stream.data(), imageSize, static_cast<int>(stream.size()), LZ4HC_CLEVEL_MAX);
    std::vector<std::uint8_t> out(image.size());
    // LZ4_decompress_safe returns the decoded byte count, or a negative number on malformed input,
    // which the size check rejects.
    const auto decode = [&] {
        return LZ4_decompress_safe(stream.data(), reinterpret_cast<char*>(out.data()), streamSize, imageSize);
    };
    if (streamSize <= 0 || decode() != imageSize || out != image) {
        state.SkipWithError("LZ4 did not give the picture back");
        return;
    }
    for (auto _ : state) {
        int produced = decode();
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
    state.counters["ratio"] = static_cast<double>(streamSize) / static_cast<double>(image.size());
}
BENCHMARK(BM_Lz4DecompressTexture)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

// The yardstick for the decompressor: a plain copy of the same number of output bytes.
void BM_MemcpyTextureSize(benchmark::State& state) {
    const std::vector<std::uint8_t> image = benchImage(state.range(0));
    std::vector<std::uint8_t> out(image.size());
    for (auto _ : state) {
        std::memcpy(out.data(), image.data(), image.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_MemcpyTextureSize)->Arg(0)->Arg(1);

void BM_DecodeThreeDt(benchmark::State& state) {
    std::vector<formats::TextureDescriptor> descriptors;
    std::vector<std::uint8_t> file;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::vector<std::uint8_t> stream = testkit::compressLzss(textureImage(i));
        formats::TextureDescriptor d;
        d.format = 8;
        d.width = 256;
        d.height = 256;
        d.dataSize = static_cast<std::uint32_t>(stream.size());
        descriptors.push_back(d);
        // Each texture's stream follows 768 bytes filled with its index; dataSize records only the
        // stream's length.
        file.resize(file.size() + 768, static_cast<std::uint8_t>(i));
        file.insert(file.end(), stream.begin(), stream.end());
    }
    for (auto _ : state) {
        auto decoded = formats::decodeThreeDt(descriptors, file);
        if (!decoded.ok()) state.SkipWithError(decoded.error().message.c_str());
        benchmark::DoNotOptimize(decoded);
    }
    // Counts decoded output, 8 textures of 256 x 256 bytes or 524288 per iteration, not the file's
    // size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8 * 256 * 256);
}
BENCHMARK(BM_DecodeThreeDt);

// A character-sized model: 64 nodes with 6400 vertices, 5120 triangles and 2560 quads.
void BM_ParseThreeDo(benchmark::State& state) {
    testkit::ThreeDoSpec spec;
    spec.textures.resize(16);
    for (std::uint32_t n = 0; n < 64; ++n) {
        testkit::ThreeDoSpec::Node node;
        node.id = n;
        node.name = "node " + std::to_string(n);
        // Nodes form a binary tree: node 5 has parent 2 and child 11, while node 40 would have
        // child 81 and so gets none.
        node.parentId = n == 0 ? testkit::ThreeDoSpec::kNone : n / 2;
        node.childId = 2 * n + 1 < 64 ? 2 * n + 1 : testkit::ThreeDoSpec::kNone;
        node.vertexCount = 100;
        node.triangleCount = 80;
        node.quadCount = 40;
        spec.nodes.push_back(node);
        for (std::uint16_t k = 0; k < 100; ++k) {
            spec.vertices.push_back({{float(k), float(n), 1}, {0, 1, 0}, 0, 0xFF808080});
        }
        // The plain indices stay inside the node's 100 vertices: triangles reach k + 2 = 81, quads
        // 2 * 39 + 3 = 81.
        for (std::uint16_t k = 0; k < 80; ++k) {
            const auto a = static_cast<std::uint16_t>(k), b = static_cast<std::uint16_t>(k + 1);
            spec.triangles.push_back({{a, b, static_cast<std::uint16_t>(n == 0 ? k + 2 : 0x8000 | k)}, {}, k % 16u, {}});
        }
        for (std::uint16_t k = 0; k < 40; ++k) {
            const auto a = static_cast<std::uint16_t>(2 * k);
            spec.quads.push_back({{a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2),
                                   static_cast<std::uint16_t>(a + 3)},
                                  {},
                                  k % 16u,
                                  {}});
        }
    }
    spec.topNodeId = 0;
    spec.materials.push_back({"skin", {1, 2, 3, 4, 5}});
    spec.lights.resize(4);
    // The file is built once; only parsing is timed, and bytes processed counts the built file.
    const std::vector<std::uint8_t> bytes = testkit::buildThreeDo(spec);
    for (auto _ : state) {
        auto model = formats::parseThreeDo(bytes);
        if (!model.ok()) state.SkipWithError(model.error().message.c_str());
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseThreeDo);

}  // namespace
}  // namespace velmora
