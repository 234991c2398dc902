#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "game/ui/text_surface.h"
#include "render/ui2d_list.h"

namespace velmora::debug {

// One vertex of the 2D shaders: position in pixels of the 2D space (origin top-left),
// texture coordinate, colour 0..1.
struct UiVertex {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
    std::array<float, 4> colour{};
};
static_assert(sizeof(UiVertex) == 32);

// One pixel of the fade shift as the GPU draws it: an instance of a six-corner quad whose
// corners "ui_shift_vs" makes. Its codes are row 2 * pattern of the shift's code table, or
// the row after it when the pixel starts a row (and so cannot read a left neighbour), so
// that a pixel costs 8 bytes and the few hundred patterns of a frame are sent once.
struct UiShiftInstance {
    std::uint32_t pixel = 0;  // y * width + x for the shift's width
    std::uint32_t pattern = 0;
};
static_assert(sizeof(UiShiftInstance) == 8);

// The four codes "ui_shift" reads, each below 2^23: bits 0-15 a mask, bits 16-21 the shift
// plus 32, bit 22 "read the pixel to the left"; 0 adds nothing.
using UiShiftCodes = std::array<std::uint32_t, 4>;

// Draws the frame's 2D display list: one vertex buffer per frame, cut into draw ranges of
// equal pipeline and texture, and into segments that end where a 3D scene layer or a noise
// rectangle must be drawn by the caller. The fade shift has buffers of its own, one
// instance per changed pixel and a table of codes. Image textures are kept by id for the whole run and
// made again when the image's bitmap changes; the text image is uploaded when its pixels
// change; the cloud band once per frame.
class UiRenderer {
public:
    struct Range {
        std::int32_t kind = 0;  // pipeline kind 0-3
        SDL_GPUTexture* texture = nullptr;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    struct Segment {
        std::uint64_t rangeBegin = 0;
        std::uint64_t rangeEnd = 0;
        const render::Ui2dSceneLayer* layer = nullptr;
        const render::Ui2dNoise* noise = nullptr;
        std::uint32_t noiseFirst = 0;
        std::uint32_t noiseCount = 0;
    };

    struct Sources {
        const game::TextSurface* text = nullptr;
        std::function<std::shared_ptr<const formats::Bitmap>(std::int32_t)> image;
        std::shared_ptr<const formats::Bitmap> cloud;
    };

    static constexpr int kKinds = 6;
    static constexpr int kNoiseKind = 4;
    static constexpr int kShiftKind = 5;

    UiRenderer() = default;
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
    ~UiRenderer() = default;

    bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string* error);
    void shutdown();

    // Kinds 0-3; null for any other kind or when the pipeline cannot be made.
    SDL_GPUGraphicsPipeline* pipeline(int kind, bool textured);
    SDL_GPUTexture* imageTexture(int id, const Sources& sources);

    void upload(const render::Ui2dList& list, int width, int height, const Sources& sources);
    void draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth, float viewportHeight,
              std::size_t from, std::size_t to);
    void drawShift(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                   float viewportHeight, SDL_GPUTexture* picture);
    void drawNoise(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                   float viewportHeight, SDL_GPUTexture* picture, const Segment& segment);
    bool hasNoise() const;

    SDL_GPUDevice* device = nullptr;
    SDL_GPUTextureFormat colourFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    SDL_GPUShader* vertexShader = nullptr;
    SDL_GPUShader* colourShader = nullptr;
    SDL_GPUShader* textureShader = nullptr;
    SDL_GPUShader* noiseShader = nullptr;
    SDL_GPUShader* shiftShader = nullptr;
    SDL_GPUShader* shiftVertexShader = nullptr;
    std::array<std::array<SDL_GPUGraphicsPipeline*, 2>, kKinds> pipelines{};  // [kind][textured]
    SDL_GPUBuffer* vertexBuffer = nullptr;
    SDL_GPUSampler* sampler = nullptr;
    std::uint64_t vertexCount = 0;
    SDL_GPUBuffer* shiftBuffer = nullptr;
    std::uint32_t shiftCount = 0;  // shift instances in shiftBuffer
    SDL_GPUBuffer* shiftCodeBuffer = nullptr;
    std::uint32_t shiftCodeRows = 0;
    std::int32_t shiftWidth = 1;
    std::vector<Range> ranges;
    std::vector<Segment> segments;
    std::int32_t uiWidth = 1;
    std::int32_t uiHeight = 1;
    SDL_GPUTexture* textTexture = nullptr;
    std::int32_t textWidth = 0;
    std::int32_t textHeight = 0;
    std::vector<std::uint32_t> textPixels;
    // Ids already asked for, null included (an id whose image could not be had is not asked
    // for again).
    std::map<std::int32_t, SDL_GPUTexture*> images;
    SDL_GPUTexture* cloudTexture = nullptr;

private:
    struct ImageRef {
        SDL_GPUTexture* texture = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    ImageRef resolveImage(int id, const Sources& sources);
    void retire(SDL_GPUTexture* texture);
    void releaseRetired();
    SDL_GPUGraphicsPipeline* makePipeline(int kind, bool textured);
    void bindCommon(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                    float viewportHeight, SDL_GPUBuffer* buffer);

    // The bitmap each cached image texture was made from: a different bitmap under the same
    // id is a new picture. Holding it also keeps its address from being reused meanwhile.
    std::map<std::int32_t, std::shared_ptr<const formats::Bitmap>> imageSources_;
    // Textures replaced during an upload that earlier ranges of the same frame may still
    // draw; released at the next upload, after the frame that drew them was submitted.
    std::vector<SDL_GPUTexture*> retired_;
};

// A texture the geometry can point its ranges at, with the size of its picture; no texture
// means nothing to copy.
struct UiTextureRef {
    SDL_GPUTexture* texture = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Where the geometry builder finds the textures of image copies, the text image and the
// cloud band. `cloud` is asked at most once per build, at the first cloud command, so every
// cloud command of a frame draws from the same texture.
struct UiTextureSource {
    std::function<UiTextureRef(std::int32_t)> image;
    UiTextureRef text;
    std::function<UiTextureRef()> cloud;
};

struct UiGeometry {
    std::int32_t uiWidth = 1;
    std::int32_t uiHeight = 1;
    std::vector<UiVertex> vertices;
    std::vector<UiRenderer::Range> ranges;
    std::vector<UiRenderer::Segment> segments;
    // One instance per pixel of the list's shift effect, and their code table.
    std::vector<UiShiftInstance> shift;
    std::vector<UiShiftCodes> shiftCodes;
    std::int32_t shiftWidth = 1;
};

// The vertices, ranges and segments of one frame's list in a width x height 2D space (each
// at least 1). Segments point at commands inside `list`, valid while it is unchanged.
UiGeometry buildUiGeometry(const render::Ui2dList& list, int width, int height, const UiTextureSource& textures);

// The pipeline kind of a line, triangle or quad from its flags.
int uiKindOfFlags(std::uint32_t flags);

}  // namespace velmora::debug
