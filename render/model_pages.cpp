#include "render/model_pages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>

namespace velmora::render {
namespace {

using Pool = game::MaterialPool;

// The texture file of a model: its file name with the last four characters (the
// extension) replaced by ".3DT", below "MESHES/". Empty for a name too short to have one.
std::string textureFileName(const formats::ThreeDoModel& model) {
    if (model.meshPath.size() <= 4) return {};
    return "MESHES/" + model.meshPath.substr(0, model.meshPath.size() - 4) + ".3DT";
}

}  // namespace

void expandTexture(const Pool& pool, const Pool::TextureSlot& slot, const formats::TextureDescriptor& descriptor,
                   std::uint8_t* image) {
    const std::span<const std::uint8_t> texels = pool.page(slot.page);
    const std::span<const std::uint8_t> colours = pool.palette(slot.palette);
    if (texels.empty() || colours.empty() || descriptor.width < 1 || descriptor.height < 1) return;

    // The first colour of the slot's line (of the palette, for a whole one) is the colour
    // key when it is black.
    const Pool::Palette& palette = pool.palettes[slot.palette];
    const std::size_t first =
        (!palette.lines.empty() && slot.line != Pool::kNone) ? std::size_t{slot.line} * palette.lineSize : 0;

    // Texel to RGBA through a table of words holding the four bytes in memory order, so
    // each pixel is one load and one store.
    std::array<std::uint32_t, 256> table;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t rgba[4] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], 255};
        std::memcpy(&table[i], rgba, 4);
    }
    if (first < 256 && colours[3 * first] == 0 && colours[3 * first + 1] == 0 && colours[3 * first + 2] == 0) {
        const std::uint8_t clear[4] = {0, 0, 0, 0};
        std::memcpy(&table[first], clear, 4);
    }

    const std::size_t x = slot.x;
    const std::size_t y = slot.y;
    const std::size_t columns = std::min<std::size_t>(static_cast<std::size_t>(descriptor.width), 256 - x);
    const std::size_t rows = std::min<std::size_t>(descriptor.height, 256 - y);
    for (std::size_t j = 0; j < rows; ++j) {
        const std::uint8_t* src = texels.data() + (y + j) * Pool::kPageSide + x;
        std::uint8_t* dst = image + ((y + j) * Pool::kPageSide + x) * 4;
        std::size_t k = 0;
        for (; k + 4 <= columns; k += 4) {
            const std::uint32_t p0 = table[src[k]], p1 = table[src[k + 1]];
            const std::uint32_t p2 = table[src[k + 2]], p3 = table[src[k + 3]];
            std::memcpy(dst + 4 * k, &p0, 4);
            std::memcpy(dst + 4 * k + 4, &p1, 4);
            std::memcpy(dst + 4 * k + 8, &p2, 4);
            std::memcpy(dst + 4 * k + 12, &p3, 4);
        }
        for (; k < columns; ++k) std::memcpy(dst + 4 * k, &table[src[k]], 4);
    }
}

ModelPages::ModelPages(const GameFiles& gameFiles) : files(gameFiles), pool(Pool::forGame()) {}

SceneRasterList::ModelMaterials ModelPages::materials(const formats::ThreeDoModel& model) {
    const auto found = models.find(&model);
    if (found != models.end()) {
        Loaded& entry = found->second;
        if (entry.serial == model.serial) {
            if (entry.refused != 0) return {};
            return {entry.pages.data(), entry.pages.size(), &entry.atlas};
        }
        const std::string& shown = model.meshPath.empty() ? model.name : model.meshPath;
        std::fprintf(stderr, "Textures: model address reused: %s (serial %llu, entry was serial %llu)\n",
                     shown.c_str(), static_cast<unsigned long long>(model.serial),
                     static_cast<unsigned long long>(entry.serial));
        if (entry.scene >= 0) pool.release(entry.scene);
        models.erase(found);
    }

    Loaded entry;
    entry.serial = model.serial;
    std::weak_ptr<const formats::ThreeDoModel> self = model.weak_from_this();
    if (!self.expired()) {
        entry.model = std::move(self);
        entry.tracked = 1;
    }
    if (!upload(model, entry)) {
        // Starting over only helps a model that an empty pool can take. One that never
        // fits (a texture of a size no cell has, more textures than the pool holds) would
        // otherwise throw away every other model's pages each time it is drawn, in the
        // middle of the frame that draws them: it stays untextured until the next clear.
        if (!fitsEmptyPool(model)) {
            Loaded refused;
            refused.serial = entry.serial;
            refused.model = std::move(entry.model);
            refused.tracked = entry.tracked;
            refused.refused = 1;
            models.insert_or_assign(&model, std::move(refused));
            return {};
        }
        clear();
        if (!upload(model, entry)) return {};
    }
    Loaded& stored = models.insert_or_assign(&model, std::move(entry)).first->second;
    return {stored.pages.data(), stored.pages.size(), &stored.atlas};
}

bool ModelPages::textureBytes(const formats::ThreeDoModel& model, std::vector<std::uint8_t>& read,
                              std::span<const std::uint8_t>& bytes) {
    if (model.textureData) {
        bytes = *model.textureData;
        return true;
    }
    const std::string name = textureFileName(model);
    if (name.empty()) return false;
    auto file = files.read(name);
    if (!file.ok()) {
        lastError = file.error().message;
        return false;
    }
    read = std::move(file.value());
    bytes = read;
    return true;
}

bool ModelPages::fitsEmptyPool(const formats::ThreeDoModel& model) {
    std::vector<std::uint8_t> read;
    std::span<const std::uint8_t> bytes;
    if (!textureBytes(model, read, bytes)) return true;
    Pool empty = Pool::forGame();
    auto scene = empty.load(model.textures, bytes);
    // What refuses it in an empty pool is the reason it is never textured.
    if (!scene.ok()) lastError = scene.error().message;
    return scene.ok();
}

bool ModelPages::upload(const formats::ThreeDoModel& model, Loaded& entry) {
    if (model.textures.empty()) return true;

    std::vector<std::uint8_t> read;
    std::span<const std::uint8_t> bytes;
    if (!textureBytes(model, read, bytes)) return true;

    auto scene = pool.load(model.textures, bytes);
    if (!scene.ok()) {
        lastError = scene.error().message;
        return false;
    }
    entry.scene = scene.value();
    entry.pages.assign(model.textures.size(), 0);
    entry.atlas = pool.atlasUvs(model, entry.scene);
    if (images.size() < pool.pages.size()) images.resize(pool.pages.size());
    if (touched.size() < pool.pages.size()) touched.resize(pool.pages.size(), false);

    const Pool::Scene* placed = pool.sceneAt(entry.scene);
    if (placed == nullptr) return true;
    for (std::size_t i = 0; i < placed->slots.size() && i < entry.pages.size(); ++i) {
        const Pool::TextureSlot& slot = placed->slots[i];
        if (slot.page == Pool::kNone || slot.palette == Pool::kNone) continue;
        entry.pages[i] = slot.page;
        // A slot without a cell shares a whole page another model already wrote.
        if (slot.cell == Pool::kNone) continue;
        std::vector<std::uint8_t>& image = images[slot.page];
        if (image.empty()) image.assign(kImageBytes, 0);
        touched[slot.page] = true;
        expandTexture(pool, slot, placed->descriptors[i], image.data());
    }
    return true;
}

void ModelPages::collect() {
    for (auto it = models.begin(); it != models.end();) {
        if (it->second.tracked == 1 && it->second.model.expired()) {
            if (it->second.scene >= 0) pool.release(it->second.scene);
            it = models.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<std::uint32_t> ModelPages::takeTouched() {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < touched.size(); ++i) {
        if (touched[i]) {
            out.push_back(static_cast<std::uint32_t>(i));
            touched[i] = false;
        }
    }
    return out;
}

void ModelPages::clear() {
    images.clear();
    touched.clear();
    models.clear();
    pool = Pool::forGame();
    cleared = 1;
    ++generation;
}

}  // namespace velmora::render
