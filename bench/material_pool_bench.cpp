#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/three_do.h"
#include "render/material_pool.h"
#include "render/model_pages.h"
#include "tests/support/lzss_encoder.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Palette indices with what game textures have: flat areas, a repeated motif and noise.
std::vector<std::uint8_t> indices(std::size_t width, std::size_t height, unsigned colours, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> image(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            unsigned v = static_cast<unsigned>((x / 16) * 3 + (y / 12) * 5);
            if ((x % 16) < 2 || (y % 12) < 1) v = 1;
            if (rng() % 16 == 0) v = static_cast<unsigned>(rng());
            image[y * width + x] = static_cast<std::uint8_t>(v % colours);
        }
    }
    return image;
}

struct AreaModel {
    std::shared_ptr<formats::ThreeDoModel> model;
    std::vector<std::uint8_t> file;
};

// A 50-model area as the game's pool sees it: every model has one 64 x 64 texture (40 with
// a 16-colour palette line, 10 with a shared 256-colour palette), every other model a
// 256 x 256 wall texture, 20 distinct ones shared by name. Texels are LZSS-compressed as
// in the game's files. About 50 cells, 40 lines, 20 whole pages and 21 whole palettes.
std::vector<AreaModel> area() {
    std::vector<AreaModel> models;
    for (std::uint32_t i = 0; i < 50; ++i) {
        auto model = std::make_shared<formats::ThreeDoModel>();
        model->meshPath = "DECORS/AREA" + std::to_string(i) + ".3DO";
        model->serial = 1 + i;
        std::vector<std::uint8_t> file;
        const auto add = [&](std::string name, std::string palette, std::uint8_t format, std::int16_t side) {
            const unsigned colours = 1u << format;
            const std::vector<std::uint8_t> pixels = indices(static_cast<std::size_t>(side), static_cast<std::size_t>(side), colours, i * 7 + model->textures.size());
            const std::vector<std::uint8_t> stream = testkit::compressLzss(pixels);
            formats::TextureDescriptor d;
            d.textureName = std::move(name);
            d.paletteName = std::move(palette);
            d.format = format;
            d.width = side;
            d.height = static_cast<std::uint16_t>(side);
            d.dataSize = static_cast<std::uint32_t>(stream.size());
            model->textures.push_back(d);
            for (unsigned c = 0; c < colours * 3; ++c) file.push_back(static_cast<std::uint8_t>(c * 7 + i));
            file.insert(file.end(), stream.begin(), stream.end());
        };
        if (i < 40) {
            add("detail" + std::to_string(i), "line" + std::to_string(i), 4, 64);
        } else {
            add("prop" + std::to_string(i), "props", 8, 64);
        }
        if (i % 2 == 0) {
            const std::string n = std::to_string((i / 2) % 20);
            add("wall" + n, "wallpal" + n, 8, 256);
        }
        // A few triangles and quads per texture for the atlas coordinates.
        for (std::uint32_t t = 0; t < 200; ++t) {
            formats::Triangle tri;
            tri.textureIndex = t % model->textures.size();
            tri.uv = {1, 2, 3, 4, 5, 6};
            model->triangles.push_back(tri);
            formats::Quad quad;
            quad.textureIndex = t % model->textures.size();
            model->quads.push_back(quad);
        }
        models.push_back({std::move(model), std::move(file)});
    }
    return models;
}

// Argument 0: the models carry their texture bytes; 1: each is read from the installation.
void BM_ModelPagesLoadArea(benchmark::State& state) {
    std::vector<AreaModel> models = area();
    testkit::TempDir dir;
    for (AreaModel& m : models) {
        if (state.range(0) == 0) {
            m.model->textureData = std::make_shared<const std::vector<std::uint8_t>>(m.file);
        } else {
            const std::string& path = m.model->meshPath;
            dir.write("MESHES/" + path.substr(0, path.size() - 4) + ".3DT", m.file);
        }
    }
    GameFiles files{dir.path()};
    render::ModelPages pages(files);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        pages.clear();
        for (const AreaModel& m : models) {
            const auto materials = pages.materials(*m.model);
            if (materials.count != m.model->textures.size()) {
                state.SkipWithError(pages.lastError.c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(pages.images.data());
    }
    for (const AreaModel& m : models) {
        for (const auto& d : m.model->textures) pixels += std::int64_t{d.width} * d.height;
    }
    state.counters["models"] = static_cast<double>(models.size());
    // Items are texels placed per second.
    state.SetItemsProcessed(pixels * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ModelPagesLoadArea)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Turning placed palette indices into RGBA: argument 256 is a whole page, 64 one cell.
void BM_PaletteExpansion(benchmark::State& state) {
    const auto side = static_cast<std::int16_t>(state.range(0));
    game::MaterialPool pool(1, 0);
    const std::vector<std::uint8_t> texels = indices(256, 256, 256, 3);
    std::copy(texels.begin(), texels.end(), pool.texels.begin());
    for (std::size_t i = 0; i < pool.colors.size(); ++i) pool.colors[i] = static_cast<std::uint8_t>(i * 5);
    game::MaterialPool::TextureSlot slot;
    slot.page = 0;
    slot.palette = 0;
    slot.line = 0;
    formats::TextureDescriptor d;
    d.format = 8;
    d.width = side;
    d.height = static_cast<std::uint16_t>(side);
    std::vector<std::uint8_t> image(render::ModelPages::kImageBytes);
    for (auto _ : state) {
        render::expandTexture(pool, slot, d, image.data());
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(side) * side;
    state.SetItemsProcessed(static_cast<std::int64_t>(pixels) * state.iterations());
}
BENCHMARK(BM_PaletteExpansion)->Arg(256)->Arg(64);

}  // namespace
}  // namespace velmora
