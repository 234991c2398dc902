#pragma once

#include <SDL3/SDL.h>

#include <memory>
#include <vector>

#include "formats/three_do.h"
#include "render/model_pages.h"
#include "render/scene_raster_list.h"

namespace velmora::debug {

// The GPU mirror of the model texture pages: one texture per page, uploaded again only
// when the page's image changed; all of them dropped when the pool was refilled. Its
// material lookup is the material source of every scene pass, so that a model drawn for
// the first time gets its pages on the GPU before the pass is drawn.
//
// The untextured page number (SceneRasterList::kUntexturedPage) holds a 1 x 1 white texture:
// the polygons of a model whose textures are missing sample white there and so draw with
// their vertex colours instead of not at all.
class ModelTextures {
public:
    ModelTextures(SDL_GPUDevice* device, const GameFiles& files);
    ~ModelTextures();
    ModelTextures(const ModelTextures&) = delete;
    ModelTextures& operator=(const ModelTextures&) = delete;

    // The model's pages (loading them the first time), then `sync`.
    render::SceneRasterList::ModelMaterials materials(const formats::ThreeDoModel& model);
    // After a refill of the pool every page texture is released; then the touched pages are
    // uploaded anew. A page without an image keeps no texture. The untextured page is made
    // here when missing.
    void sync();
    // Releases every page texture and empties the pages.
    void clear();
    // The lookup as a material source for the scene passes (valid while this lives).
    render::SceneRasterList::MaterialSource source();

    SDL_GPUDevice* device = nullptr;
    render::ModelPages pages;
    std::vector<SDL_GPUTexture*> textures;

private:
    void releaseAll();
};

}  // namespace velmora::debug
