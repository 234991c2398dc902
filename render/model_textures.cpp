/*
 * Keeps one GPU texture per model texture page in step with ModelPages. Each material lookup first
 * lets the pages load the model's textures; sync then drops every texture after a pool refill and
 * uploads again only the pages marked touched. The textures vector is indexed by page number, and
 * the untextured page number holds a 1 x 1 white texture.
 */
#include "render/model_textures.h"

#include "render/gpu_helpers.h"

namespace velmora::debug {

namespace {
constexpr int kPageSide = 256;
}  // namespace

ModelTextures::ModelTextures(SDL_GPUDevice* gpu, const GameFiles& files) : device(gpu), pages(files) {}

ModelTextures::~ModelTextures() { releaseAll(); }

void ModelTextures::releaseAll() {
    for (SDL_GPUTexture*& texture : textures) {
        if (texture != nullptr && device != nullptr) SDL_ReleaseGPUTexture(device, texture);
        texture = nullptr;
    }
}

// The lookup runs before sync because loading a model may clear the pool or write page images, and
// sync puts those on the GPU before the caller draws with the returned pages.
render::SceneRasterList::ModelMaterials ModelTextures::materials(const formats::ThreeDoModel& model) {
    const render::SceneRasterList::ModelMaterials found = pages.materials(model);
    sync();
    return found;
}

void ModelTextures::sync() {
    // After a refill each page number may hold other texels, so every texture goes, the white one
    // too, which is made again just below.
    if (pages.cleared != 0) {
        pages.cleared = 0;
        releaseAll();
    }
    constexpr std::size_t kUntextured = render::SceneRasterList::kUntexturedPage;
    if (textures.size() < pages.images.size()) textures.resize(pages.images.size(), nullptr);
    if (textures.size() <= kUntextured) textures.resize(kUntextured + 1, nullptr);
    if (textures[kUntextured] == nullptr && device != nullptr)
        textures[kUntextured] = uploadRgbaTexture(device, 1, 1, {0xFF, 0xFF, 0xFF, 0xFF});
    for (const std::uint32_t page : pages.takeTouched()) {
        // The pool never places a texture there; should it ever, white stays.
        if (page == kUntextured) continue;
        if (page >= textures.size()) textures.resize(std::size_t{page} + 1, nullptr);
        if (textures[page] != nullptr && device != nullptr) SDL_ReleaseGPUTexture(device, textures[page]);
        textures[page] = nullptr;
        // Only a whole page image is uploaded: anything else would be read past its end.
        if (device == nullptr || page >= pages.images.size() ||
            pages.images[page].size() != render::ModelPages::kImageBytes)
            continue;
        textures[page] = uploadRgbaTexture(device, kPageSide, kPageSide, pages.images[page]);
    }
}

void ModelTextures::clear() {
    releaseAll();
    textures.clear();
    pages.clear();
    // The textures were just released, so the flag that pages.clear sets is dropped; the next sync
    // still makes the white texture again.
    pages.cleared = 0;
    pages.takeTouched();
}

render::SceneRasterList::MaterialSource ModelTextures::source() {
    return [this](const formats::ThreeDoModel& model) { return materials(model); };
}

}  // namespace velmora::debug
