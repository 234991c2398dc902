#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/three_do.h"
#include "formats/three_dt.h"

namespace velmora::game {

// The palettised texture store of the game's models: a fixed set of 256 x 256 pages of
// eight-bit palette indices and of 256-colour palettes. Textures smaller than a page share
// pages cut into cells of an atlas, 16-colour palettes share palettes cut into lines. All
// textures of one model form a scene; whole pages and whole palettes are shared by name
// between scenes and given back once no loaded scene uses them any more.
//
// Running out of room is an answer, not a fault: the caller (the model texture pages)
// empties the pool and tries again.
struct MaterialPool {
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr std::size_t kPageSide = 256;
    static constexpr std::size_t kPageBytes = kPageSide * kPageSide;
    static constexpr std::size_t kPaletteBytes = 256 * 3;
    // Stored names keep this many characters: a longer name never matches again.
    static constexpr std::size_t kNameLength = 19;
    // Indices are u16 with 0xFFFF for none, so no pool holds more pages or palettes.
    static constexpr unsigned kMaxUnits = 0xFFFE;

    // One texture page.
    struct Material {
        std::string name;                // whole-page texture on it; empty when free or cut
        std::vector<std::uint8_t> cells;  // per cell 0 free, 1 taken; empty when not cut
        std::uint16_t cellWidth = 0;
        std::uint16_t cellHeight = 0;
        std::uint8_t used = 0;  // 1: a whole-page texture, or cut into cells
    };

    // One palette of 256 colours.
    struct Palette {
        std::string name;                 // palette name of the whole palette on it
        std::vector<std::uint8_t> lines;  // per line 0 free, 1 taken; empty when not cut
        std::uint16_t lineSize = 0;       // colours per line
        std::uint8_t used = 0;
    };

    // Where one texture of a scene landed. `x`, `y` is its corner in the page (0 for a
    // whole page).
    struct TextureSlot {
        std::uint16_t page = kNone;
        std::uint16_t cell = kNone;
        std::uint16_t palette = kNone;
        std::uint16_t line = kNone;
        std::uint8_t x = 0;
        std::uint8_t y = 0;
    };

    // One model's textures: its texture table and one slot per row.
    struct Scene {
        std::vector<formats::TextureDescriptor> descriptors;
        std::vector<TextureSlot> slots;
    };

    // A model's texture coordinates moved into the atlas, in the model's polygon order:
    // u0 v0 u1 v1 u2 v2 per triangle, u0 v0 ... u3 v3 per quad. (The name is this code's.)
    struct AtlasUvs {
        std::vector<std::array<std::uint8_t, 6>> triangles;
        std::vector<std::array<std::uint8_t, 8>> quads;
    };

    std::vector<Material> pages;
    std::vector<Palette> palettes;
    std::vector<std::uint8_t> texels;  // page p, texel (x, y) at p * 65536 + y * 256 + x
    std::vector<std::uint8_t> colors;  // palette q, entry i at q * 768 + 3i: red, green, blue
    std::vector<std::optional<Scene>> scenes;  // a scene's id is its index

    MaterialPool() = default;
    // `pages` free pages and pages + extraPalettes free palettes, each count kept to
    // kMaxUnits.
    MaterialPool(unsigned pages, unsigned extraPalettes);
    MaterialPool(MaterialPool&& other) noexcept;
    MaterialPool& operator=(MaterialPool&& other) noexcept;
    MaterialPool(const MaterialPool&) = delete;
    MaterialPool& operator=(const MaterialPool&) = delete;

    // The game's pool: 58 pages and palettes, 64 cells of 64 x 64 and 64 lines of 16 colours.
    static MaterialPool forGame();

    // Cut free pages (palettes) until `cells` (`lines`) units of that size exist.
    bool allocSubMaterialTexture(unsigned cells, unsigned cellWidth, unsigned cellHeight);
    bool allocSubMaterialPalette(unsigned lines, unsigned lineSize);

    // Decodes a model's 3DT bytes and places all its textures; the value is the scene id.
    Result<int> load(std::span<const formats::TextureDescriptor> descriptors, std::span<const std::uint8_t> fileBytes);
    // Places texture `index` of the scene; "" on success, otherwise what was missing.
    std::string loadTexture(Scene& scene, std::size_t index, const formats::DecodedTexture& texture);
    void releaseSlots(Scene& scene);
    void release(int scene);

    AtlasUvs atlasUvs(const formats::ThreeDoModel& model, int scene) const;

    // Empty for a number outside the pool.
    std::span<const std::uint8_t> page(unsigned index) const;
    std::span<const std::uint8_t> palette(unsigned index) const;

    // The loaded scene of that id, or null.
    const Scene* sceneAt(int scene) const;
};

}  // namespace velmora::game
