#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/three_do.h"
#include "render/material_pool.h"
#include "render/model_pages.h"

using namespace velmora;

namespace {

// Names from a small set, so that sharing by name happens often: empty, three short ones
// and one longer than a stored name.
std::string pickName(std::uint8_t selector) {
    static const char* const kNames[] = {"", "a", "b", "c", "abcdefghijklmnopqrst"};
    return kNames[selector % 5];
}

// Everything the pool hands out is back once no scene is loaded.
void checkAllFree(const game::MaterialPool& pool) {
    for (const auto& page : pool.pages) {
        for (std::uint8_t cell : page.cells) {
            if (cell != 0) std::abort();
        }
        if (page.cells.empty() && (page.used != 0 || !page.name.empty())) std::abort();
    }
    for (const auto& palette : pool.palettes) {
        for (std::uint8_t line : palette.lines) {
            if (line != 0) std::abort();
        }
        if (palette.lines.empty() && (palette.used != 0 || !palette.name.empty())) std::abort();
    }
}

}  // namespace

// Input: a descriptor count byte (0..7), that many 11-byte descriptors (format, width,
// height, data size, texture-name and palette-name selectors, taken as they come), then the
// 3DT bytes. The same model is loaded three times, the middle scene released and the model
// loaded again; then the model goes through the texture pages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t count = data[0] & 7;
    if (size < 1 + 11 * count) return 0;
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->serial = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + 1 + 11 * i;
        formats::TextureDescriptor d;
        d.format = p[0];
        std::uint16_t width;
        std::memcpy(&width, p + 1, 2);
        d.width = static_cast<std::int16_t>(width);
        std::memcpy(&d.height, p + 3, 2);
        std::memcpy(&d.dataSize, p + 5, 4);
        d.textureName = pickName(p[9]);
        d.paletteName = pickName(p[10]);
        model->textures.push_back(d);
        formats::Triangle t;
        t.textureIndex = static_cast<std::uint32_t>(i * 3);  // some outside the table
        t.uv = {p[0], p[1], p[2], p[3], p[4], p[5]};
        model->triangles.push_back(t);
    }
    const std::span<const std::uint8_t> file(data + 1 + 11 * count, size - 1 - 11 * count);

    game::MaterialPool pool = game::MaterialPool::forGame();
    std::vector<int> loaded;
    for (int k = 0; k < 3; ++k) {
        auto id = pool.load(model->textures, file);
        if (id.ok()) loaded.push_back(id.value());
    }
    if (loaded.size() >= 2) {
        pool.release(loaded[1]);
        auto again = pool.load(model->textures, file);
        if (again.ok()) {
            if (again.value() != loaded[1]) std::abort();  // the freed place is reused
        } else {
            loaded.erase(loaded.begin() + 1);
        }
    }
    for (int id : loaded) {
        const auto uvs = pool.atlasUvs(*model, id);
        if (uvs.triangles.size() != model->triangles.size()) std::abort();
    }
    for (int id : loaded) pool.release(id);
    checkAllFree(pool);

    model->textureData = std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
    GameFiles files{"/nonexistent-velmora-install"};
    render::ModelPages pages(files);
    const auto materials = pages.materials(*model);
    if (materials.count != 0 && materials.count != model->textures.size()) std::abort();
    for (std::size_t i = 0; i < materials.count; ++i) {
        if (materials.pages[i] >= pages.pool.pages.size()) std::abort();
    }
    for (std::uint32_t page : pages.takeTouched()) {
        if (pages.images.at(page).size() != render::ModelPages::kImageBytes) std::abort();
    }
    return 0;
}
