#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/three_do.h"
#include "render/material_pool.h"
#include "render/scene_raster_list.h"

namespace velmora::render {

// The textures of every model the renderer draws. A model's 3DT textures go into the
// material pool the first time it is drawn, and the pool pages they land on are kept as
// 256 x 256 RGBA images for the GPU; pages whose image changed are marked touched so that
// only those are uploaded again. When the pool is full everything is thrown away and
// refilled with what is drawn next; a model that not even an empty pool can take is drawn
// untextured instead, and tried again only after the next clear.
//
// Texture files are named after the model's file, which comes from game data; they are
// read only through the installation's file lookup, which refuses names that leave it.
class ModelPages {
public:
    static constexpr std::size_t kImageBytes = game::MaterialPool::kPageBytes * 4;

    struct Loaded {
        std::int32_t scene = -1;  // pool scene id, -1: none loaded
        std::uint64_t serial = 0;
        std::weak_ptr<const formats::ThreeDoModel> model;  // empty for a model not shared
        std::uint8_t tracked = 0;                          // 1 when `model` was set
        std::vector<std::uint16_t> pages;                  // pool page per texture descriptor
        game::MaterialPool::AtlasUvs atlas;
        std::uint8_t refused = 0;  // 1: not even an empty pool takes it; untextured until a clear
    };

    explicit ModelPages(const GameFiles& files);

    const GameFiles& files;
    game::MaterialPool pool;
    std::map<const formats::ThreeDoModel*, Loaded> models;
    // Per pool page: RGBA bytes, pixel (x, y) at (y * 256 + x) * 4; empty until written.
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<bool> touched;
    std::uint8_t cleared = 0;      // set by clear; the GPU mirror resets it
    std::uint64_t generation = 0;  // counts clears
    std::string lastError;

    // The model's pages and atlas coordinates, loading its textures the first time. The
    // pointers stay valid until the entry is dropped (collect, clear, address reuse).
    SceneRasterList::ModelMaterials materials(const formats::ThreeDoModel& model);
    // False only when the pool refused the model.
    bool upload(const formats::ThreeDoModel& model, Loaded& entry);
    // The model's texture bytes: those it carries, else its 3DT file (`read` holds them).
    // False when it has none to load: no file name, or a file that cannot be read (the
    // reason in lastError).
    bool textureBytes(const formats::ThreeDoModel& model, std::vector<std::uint8_t>& read,
                      std::span<const std::uint8_t>& bytes);
    // Whether a fresh pool takes every texture of the model; when not, why not goes to
    // lastError.
    bool fitsEmptyPool(const formats::ThreeDoModel& model);
    // Drops the entries of shared models that no longer exist.
    void collect();
    // Touched page numbers in ascending order; every mark is cleared.
    std::vector<std::uint32_t> takeTouched();
    void clear();
};

// Writes one placed texture of the pool into a page image: RGB from the slot's palette,
// alpha 0 where the texel is the first index of the slot's line (or palette) and that
// colour is black. `image` holds kImageBytes.
void expandTexture(const game::MaterialPool& pool, const game::MaterialPool::TextureSlot& slot,
                   const formats::TextureDescriptor& descriptor, std::uint8_t* image);

}  // namespace velmora::render
