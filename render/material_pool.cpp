/*
 * Keeps a fixed pool of pages of 8-bit texels and palettes of 3-byte colours, into which each
 * loaded scene's textures are copied. allocSubMaterial calls cut pages into equal cells and
 * palettes into equal lines; uncut ones stay whole. load decodes a scene and places each texture:
 * on a whole page or a free cell of its exact size, with a whole palette shared by name or a free
 * line of its format's colour count. It then files the scene under a reused or new index. release
 * gives back cells and lines and frees whole units that no other filed scene still names. The
 * remaining calls read pages, palettes and atlas-shifted UVs.
 */
#include "render/material_pool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora::game {
namespace {

// Cell and line sizes must tile a page or palette exactly.
bool validUnitSize(unsigned size) { return size != 0 && size <= 255 && 256 % size == 0; }

// The first free unit of a cut page or palette, or -1.
long firstFree(const std::vector<std::uint8_t>& units) {
    // A unit is free while its byte is 0; the placement code sets it to 1 when it takes it.
    const auto it = std::find(units.begin(), units.end(), std::uint8_t{0});
    return it == units.end() ? -1 : static_cast<long>(it - units.begin());
}

// A texture of exactly 256x256 takes a page of its own and never takes a cell.
bool isWholePage(const formats::TextureDescriptor& d) { return d.width == 256 && d.height == 256; }

}  // namespace

MaterialPool::MaterialPool(unsigned pageCount, unsigned extraPalettes) {
    // Both counts are capped at kMaxUnits. There is one palette per page plus extraPalettes,
    // summed in 64 bits so that a huge extraPalettes cannot wrap before the cap.
    const unsigned pageUnits = std::min(pageCount, kMaxUnits);
    const unsigned paletteUnits = static_cast<unsigned>(
        std::min<unsigned long long>(static_cast<unsigned long long>(pageUnits) + extraPalettes, kMaxUnits));
    pages.resize(pageUnits);
    palettes.resize(paletteUnits);
    // Texels and colours each live in one flat, zero-filled array; unit i starts at i * kPageBytes
    // (or i * kPaletteBytes).
    texels.assign(std::size_t{pageUnits} * kPageBytes, 0);
    colors.assign(std::size_t{paletteUnits} * kPaletteBytes, 0);
}

// Delegates to move assignment, which replaces the freshly built empty members.
MaterialPool::MaterialPool(MaterialPool&& other) noexcept { *this = std::move(other); }

MaterialPool& MaterialPool::operator=(MaterialPool&& other) noexcept {
    // Without this guard, a self-move would clear the pool's own vectors right after moving them
    // into themselves.
    if (this == &other) return *this;
    pages = std::move(other.pages);
    palettes = std::move(other.palettes);
    texels = std::move(other.texels);
    colors = std::move(other.colors);
    scenes = std::move(other.scenes);
    // A moved-from vector is only "valid but unspecified"; the pool promises empty.
    other.pages.clear();
    other.palettes.clear();
    other.texels.clear();
    other.colors.clear();
    other.scenes.clear();
    return *this;
}

// The game's layout: on a fresh pool, four pages are cut into sixteen 64x64 cells each (64 cells)
// and four palettes into sixteen 16-colour lines each (64 lines).
MaterialPool MaterialPool::forGame() {
    MaterialPool pool(58, 0);
    pool.allocSubMaterialTexture(64, 64, 64);
    pool.allocSubMaterialPalette(64, 16);
    return pool;
}

// Cuts as many not-in-use pages as the cells need and marks each one used, so whole-page loads
// skip it. Returns false on a bad cell size or when pages run out; pages already cut in that call
// stay cut.
bool MaterialPool::allocSubMaterialTexture(unsigned cells, unsigned cellWidth, unsigned cellHeight) {
    if (!validUnitSize(cellWidth) || !validUnitSize(cellHeight)) return false;
    const unsigned perPage = (256 / cellWidth) * (256 / cellHeight);
    if (cells == 0) return true;
    // Rounds up: 20 cells of 64x64, at 16 per page, need 2 pages.
    const unsigned needed = cells / perPage + (cells % perPage != 0 ? 1 : 0);
    for (unsigned n = 0; n < needed; ++n) {
        const auto it = std::find_if(pages.begin(), pages.end(), [](const Material& m) { return m.used != 1; });
        if (it == pages.end()) return false;
        it->cells.assign(perPage, 0);
        it->cellWidth = static_cast<std::uint16_t>(cellWidth);
        it->cellHeight = static_cast<std::uint16_t>(cellHeight);
        it->used = 1;
    }
    return true;
}

// Works like allocSubMaterialTexture for palettes: each cut palette holds 256 / lineSize lines, so
// 64 lines of 16 colours need 4 palettes.
bool MaterialPool::allocSubMaterialPalette(unsigned lines, unsigned lineSize) {
    if (!validUnitSize(lineSize)) return false;
    const unsigned perPalette = 256 / lineSize;
    if (lines == 0) return true;
    const unsigned needed = lines / perPalette + (lines % perPalette != 0 ? 1 : 0);
    for (unsigned n = 0; n < needed; ++n) {
        const auto it = std::find_if(palettes.begin(), palettes.end(), [](const Palette& p) { return p.used != 1; });
        if (it == palettes.end()) return false;
        it->lines.assign(perPalette, 0);
        it->lineSize = static_cast<std::uint16_t>(lineSize);
        it->used = 1;
    }
    return true;
}

// Decodes every texture first, then places them in order. On the first failure, the slots of this
// scene are released and the error names the texture's index and name.
Result<int> MaterialPool::load(std::span<const formats::TextureDescriptor> descriptors,
                               std::span<const std::uint8_t> fileBytes) {
    auto decoded = formats::decodeThreeDt(descriptors, fileBytes);
    if (!decoded.ok()) return decoded.error();
    const std::vector<formats::DecodedTexture>& textures = decoded.value().textures;

    Scene scene;
    scene.descriptors.assign(descriptors.begin(), descriptors.end());
    scene.slots.resize(descriptors.size());
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        std::string missing = loadTexture(scene, i, textures[i]);
        if (!missing.empty()) {
            // The scene is not yet filed in scenes, so every filed scene counts as another holder
            // in releaseSlots.
            releaseSlots(scene);
            return Error{"Materials: texture " + std::to_string(i) + " (" + descriptors[i].textureName +
                         "): " + missing};
        }
    }

    // The indices of released scenes are reused, so an index names its scene only until that scene
    // is released.
    const auto place = std::find_if(scenes.begin(), scenes.end(), [](const auto& s) { return !s.has_value(); });
    if (place != scenes.end()) {
        *place = std::move(scene);
        return static_cast<int>(place - scenes.begin());
    }
    scenes.push_back(std::move(scene));
    return static_cast<int>(scenes.size() - 1);
}

std::string MaterialPool::loadTexture(Scene& scene, std::size_t index, const formats::DecodedTexture& texture) {
    // Scenes built by load always agree with their decoded textures; anything else is
    // refused before a byte is written.
    if (index >= scene.descriptors.size() || index >= scene.slots.size()) return "no such texture";
    const formats::TextureDescriptor& d = scene.descriptors[index];
    TextureSlot& slot = scene.slots[index];
    // A bad size is refused before any palette or page is taken.
    if (d.width < 1 || d.width > 256 || d.height < 1 || d.height > 256) return "size outside 1..256";
    const std::size_t width = static_cast<std::size_t>(d.width);
    const std::size_t height = d.height;
    if (texture.pixels.size() < width * height) return "texel data incomplete";

    // Palette first.
    std::size_t paletteIndex = 0;
    bool sharedPalette = false;
    std::uint8_t base = 0;
    // Format 8 uses a whole palette, either shared by name or free. Lower formats take one line of
    // 2^format colours from a cut palette whose lineSize matches.
    if (d.format == 8) {
        // An empty name is what every free palette carries: it would "share" a free
        // palette without copying any colour into it.
        const auto shared = d.paletteName.empty()
                                ? palettes.end()
                                : std::find_if(palettes.begin(), palettes.end(), [&](const Palette& p) {
                                      // Only uncut palettes can be shared by name.
                                      return p.lines.empty() && p.name == d.paletteName;
                                  });
        if (shared != palettes.end()) {
            paletteIndex = static_cast<std::size_t>(shared - palettes.begin());
            // Sharing copies no colours; the colours already in that palette stay in place.
            shared->used = 1;
            slot.palette = static_cast<std::uint16_t>(paletteIndex);
            slot.line = kNone;
            sharedPalette = true;
        } else {
            // Cut palettes were marked used when they were cut, so only an uncut palette can be
            // taken whole here.
            const auto free = std::find_if(palettes.begin(), palettes.end(), [](const Palette& p) { return p.used != 1; });
            if (free == palettes.end()) return "no free palette";
            paletteIndex = static_cast<std::size_t>(free - palettes.begin());
            slot.palette = static_cast<std::uint16_t>(paletteIndex);
            slot.line = 0;
        }
    } else {
        if (palettes.empty()) return "no free palette line";
        // Codes above 8 have no line size; no palette is cut that way.
        const unsigned colours = d.format < 8 ? 1u << d.format : 0u;
        bool found = false;
        for (std::size_t q = 0; q < palettes.size() && !found; ++q) {
            Palette& p = palettes[q];
            if (p.lines.empty() || p.lineSize != colours) continue;
            const long line = firstFree(p.lines);
            if (line < 0) continue;
            p.lines[static_cast<std::size_t>(line)] = 1;
            paletteIndex = q;
            slot.palette = static_cast<std::uint16_t>(q);
            slot.line = static_cast<std::uint16_t>(line);
            base = static_cast<std::uint8_t>(static_cast<unsigned>(line) * colours);
            found = true;
        }
        if (!found) return "no free palette line";
    }
    if (!sharedPalette) {
        Palette& p = palettes[paletteIndex];
        p.used = 1;
        std::size_t offset = paletteIndex * kPaletteBytes;
        std::size_t room = kPaletteBytes;
        // A whole palette takes the texture's palette name so later textures can share it; a line
        // gets no name.
        if (slot.line == kNone || p.lines.empty()) {
            p.name = d.paletteName.substr(0, kNameLength);
        } else {
            // A palette larger than its line stops at the line's end, never in the next
            // line or past the pool.
            offset += std::size_t{p.lineSize} * slot.line * 3;
            room = std::size_t{p.lineSize} * 3;
        }
        // A shorter palette leaves the remaining bytes of the palette or line as they were.
        const std::size_t count = std::min(texture.palette.size(), room);
        if (count > 0) std::memcpy(colors.data() + offset, texture.palette.data(), count);
    }

    // Then the texels.
    const std::uint8_t* src = texture.pixels.data();
    if (isWholePage(d)) {
        const auto shared = d.textureName.empty()
                                ? pages.end()
                                : std::find_if(pages.begin(), pages.end(), [&](const Material& m) {
                                      return m.cells.empty() && m.name == d.textureName;
                                  });
        // A shared page keeps the texels already on it; nothing is copied again.
        if (shared != pages.end()) {
            slot.page = static_cast<std::uint16_t>(shared - pages.begin());
            return {};
        }
        const auto free = std::find_if(pages.begin(), pages.end(), [](const Material& m) { return m.used != 1; });
        if (free == pages.end()) return "no free textures";
        free->used = 1;
        free->name = d.textureName.substr(0, kNameLength);
        const std::size_t p = static_cast<std::size_t>(free - pages.begin());
        slot.page = static_cast<std::uint16_t>(p);
        slot.cell = 0;
        slot.x = 0;
        slot.y = 0;
        std::uint8_t* dst = texels.data() + p * kPageBytes;
        // With base 0 the page is copied as it is; otherwise each texel is shifted by base,
        // wrapping modulo 256.
        if (base == 0) {
            std::memcpy(dst, src, kPageBytes);
        } else {
            for (std::size_t k = 0; k < kPageBytes; ++k) dst[k] = static_cast<std::uint8_t>(src[k] + base);
        }
        return {};
    }

    // Any other size needs a cut page whose cell size equals the texture's size exactly. The first
    // free cell of the first such page is taken.
    for (std::size_t p = 0; p < pages.size(); ++p) {
        Material& m = pages[p];
        if (m.cells.empty() || m.cellWidth != width || m.cellHeight != height) continue;
        const long cell = firstFree(m.cells);
        if (cell < 0) continue;
        m.cells[static_cast<std::size_t>(cell)] = 1;
        // Cells are numbered row by row; with 64x64 cells there are 4 per row, so cell 6 sits at x
        // 128, y 64.
        const std::size_t perRow = kPageSide / width;
        const std::size_t x = (static_cast<std::size_t>(cell) % perRow) * width;
        const std::size_t y = (static_cast<std::size_t>(cell) / perRow) * height;
        slot.page = static_cast<std::uint16_t>(p);
        slot.cell = static_cast<std::uint16_t>(cell);
        slot.x = static_cast<std::uint8_t>(x);
        slot.y = static_cast<std::uint8_t>(y);
        std::uint8_t* dst = texels.data() + p * kPageBytes;
        // Copied row by row into a page kPageSide texels wide, with each texel shifted by base.
        for (std::size_t j = 0; j < height; ++j) {
            std::uint8_t* row = dst + (y + j) * kPageSide + x;
            const std::uint8_t* in = src + j * width;
            for (std::size_t k = 0; k < width; ++k) row[k] = static_cast<std::uint8_t>(in[k] + base);
        }
        return {};
    }
    return "no free atlas cell";
}

// Whole pages and palettes can be shared by name, so they are freed only when no other filed scene
// names the same index. Cells and lines belong to one texture and are cleared directly. Every slot
// ends up with kNone.
void MaterialPool::releaseSlots(Scene& scene) {
    // Whether a loaded scene other than `scene` still holds the page (palette).
    const auto heldElsewhere = [&](auto member, std::uint16_t index) {
        for (const auto& other : scenes) {
            if (!other.has_value() || &*other == &scene) continue;
            for (const TextureSlot& s : other->slots) {
                if (s.*member == index) return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < scene.slots.size(); ++i) {
        TextureSlot& slot = scene.slots[i];
        const formats::TextureDescriptor* d = i < scene.descriptors.size() ? &scene.descriptors[i] : nullptr;
        if (slot.page != kNone && slot.page < pages.size()) {
            Material& m = pages[slot.page];
            // Whole versus cut is judged from the descriptor, using the same test load used when
            // it placed the texture.
            if (d != nullptr && isWholePage(*d)) {
                if (!heldElsewhere(&TextureSlot::page, slot.page)) {
                    m.name.clear();
                    m.used = 0;
                }
            } else if (slot.cell < m.cells.size()) {
                m.cells[slot.cell] = 0;
            }
        }
        slot.page = kNone;
        slot.cell = kNone;
        if (slot.palette != kNone && slot.palette < palettes.size()) {
            Palette& p = palettes[slot.palette];
            if (d != nullptr && d->format == 8) {
                if (!heldElsewhere(&TextureSlot::palette, slot.palette)) {
                    p.name.clear();
                    p.used = 0;
                }
            } else if (slot.line < p.lines.size()) {
                p.lines[slot.line] = 0;
            }
        }
        slot.palette = kNone;
        slot.line = kNone;
    }
}

// Out-of-range or already released indices are ignored, so releasing the same scene twice does
// nothing.
void MaterialPool::release(int scene) {
    if (scene < 0 || static_cast<std::size_t>(scene) >= scenes.size()) return;
    auto& place = scenes[static_cast<std::size_t>(scene)];
    if (!place.has_value()) return;
    releaseSlots(*place);
    place.reset();
}

const MaterialPool::Scene* MaterialPool::sceneAt(int scene) const {
    if (scene < 0 || static_cast<std::size_t>(scene) >= scenes.size()) return nullptr;
    const auto& place = scenes[static_cast<std::size_t>(scene)];
    return place.has_value() ? &*place : nullptr;
}

// Each face's UV bytes are shifted by its texture's atlas offset, u by x and v by y, wrapping
// modulo 256; u 10 in a cell at x 128 becomes 138. Faces with an unknown texture, or a scene that
// is not loaded, keep their UVs.
MaterialPool::AtlasUvs MaterialPool::atlasUvs(const formats::ThreeDoModel& model, int scene) const {
    const Scene* s = sceneAt(scene);
    const auto offset = [&](std::uint32_t texture) -> std::pair<std::uint8_t, std::uint8_t> {
        if (s == nullptr || texture >= s->slots.size()) return {0, 0};
        return {s->slots[texture].x, s->slots[texture].y};
    };
    AtlasUvs out;
    out.triangles.reserve(model.triangles.size());
    for (const formats::Triangle& t : model.triangles) {
        const auto [x, y] = offset(t.textureIndex);
        std::array<std::uint8_t, 6> uv{};
        for (std::size_t k = 0; k < uv.size(); ++k) uv[k] = static_cast<std::uint8_t>(t.uv[k] + (k % 2 == 0 ? x : y));
        out.triangles.push_back(uv);
    }
    out.quads.reserve(model.quads.size());
    for (const formats::Quad& q : model.quads) {
        const auto [x, y] = offset(q.textureIndex);
        std::array<std::uint8_t, 8> uv{};
        for (std::size_t k = 0; k < uv.size(); ++k) uv[k] = static_cast<std::uint8_t>(q.uv[k] + (k % 2 == 0 ? x : y));
        out.quads.push_back(uv);
    }
    return out;
}

std::span<const std::uint8_t> MaterialPool::page(unsigned index) const {
    // An index with no page, or texels too short for it, gives an empty span rather than a partial
    // one.
    if (index >= pages.size() || texels.size() < (std::size_t{index} + 1) * kPageBytes) return {};
    return std::span<const std::uint8_t>(texels).subspan(std::size_t{index} * kPageBytes, kPageBytes);
}

std::span<const std::uint8_t> MaterialPool::palette(unsigned index) const {
    // Same rule as page: no palette gives an empty span.
    if (index >= palettes.size() || colors.size() < (std::size_t{index} + 1) * kPaletteBytes) return {};
    return std::span<const std::uint8_t>(colors).subspan(std::size_t{index} * kPaletteBytes, kPaletteBytes);
}

}  // namespace velmora::game
