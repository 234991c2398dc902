#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "render/screen_effects.h"

namespace velmora::render {

// Colours are 0xAARRGGBB. The flags word of lines, triangles and quads: bit 0 blend mode 1
// (additive), bit 1 blend mode 2 (multiply by one minus the source), bit 2 blend mode 3
// (alpha), the first set bit deciding; bit 3 per-vertex colours (else every vertex takes
// color0); bit 4 (triangles and quads) exempt from the clamping of placeInFrame.
inline constexpr std::uint32_t kUi2dPerVertexColors = 0x08;
inline constexpr std::uint32_t kUi2dNoClamp = 0x10;

struct Ui2dRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Ui2dLine {
    std::int32_t x0 = 0, y0 = 0;
    std::uint32_t color0 = 0;
    std::int32_t x1 = 0, y1 = 0;
    std::uint32_t color1 = 0;
    std::uint32_t flags = 0;
};

struct Ui2dTriangle {
    std::int32_t x0 = 0, y0 = 0;
    std::uint32_t color0 = 0;
    std::int32_t x1 = 0, y1 = 0;
    std::uint32_t color1 = 0;
    std::int32_t x2 = 0, y2 = 0;
    std::uint32_t color2 = 0;
    std::uint32_t flags = 0;
};

// Corners in perimeter order.
struct Ui2dQuad {
    std::int32_t x0 = 0, y0 = 0;
    std::uint32_t color0 = 0;
    std::int32_t x1 = 0, y1 = 0;
    std::uint32_t color1 = 0;
    std::int32_t x2 = 0, y2 = 0;
    std::uint32_t color2 = 0;
    std::int32_t x3 = 0, y3 = 0;
    std::uint32_t color3 = 0;
    std::uint32_t flags = 0;
};

// A copy of part of an image (resolved by the renderer from its identifier).
struct Ui2dBlit {
    Ui2dRect source;
    Ui2dRect target;
    std::int32_t image = 0;
};

// A copy from the frame-sized text image; producers pass the same rectangle twice.
struct Ui2dTextBlit {
    Ui2dRect source;
    Ui2dRect target;
};

// The cloud overlay band. Both rectangles name the last column and row they take in
// (queueCloud's band over a 640-wide frame ends at 639), where a blit's target ends one past
// its last.
struct Ui2dCloud {
    Ui2dRect source;
    Ui2dRect target;
};

// Television static; `rect` holds x, y, width and height in its four fields.
struct Ui2dNoise {
    Ui2dRect rect;
    std::shared_ptr<const NoiseEffect> effect;  // empty until generateNoise
};

// A 3D scene shown inside an interface rectangle.
struct Ui2dSceneLayer {
    struct Camera {
        std::array<float, 3> eye{};
        std::array<float, 3> target{};
        float roll = 0.0f;         // degrees
        float fieldOfView = 0.0f;  // degrees
    };

    std::int32_t x = 0, y = 0, width = 0, height = 0;  // viewport in frame pixels
    std::int32_t scene = 0;  // never 0: 1 the game world's active scene, else an interface scene
    Camera camera;
    std::uint8_t flags = 0;  // bit 0: every vertex colour becomes white, keeping its alpha
};

// Where the game world's view belongs in the draw order.
struct Ui2dWorldLayer {};

// The kind index (the alternative's position) is what the renderer and placement switch on.
using Ui2dCommand = std::variant<Ui2dLine, Ui2dTriangle, Ui2dQuad, Ui2dBlit, Ui2dTextBlit, Ui2dCloud, Ui2dNoise,
                                 Ui2dSceneLayer, Ui2dWorldLayer>;

// The frame's 2D display list: commands in 16 layers (0 drawn first), in queue order within
// a layer, each kind under its own budget. Producers draw into a 4:3 content area;
// placeInFrame then moves every command into the wider frame by the anchor it was queued
// with. Rebuilt every frame without allocating once warm: clear keeps the node storage,
// nodes link to each other by index, and the draw order is linked at insertion instead of
// sorted.
class Ui2dList {
public:
    struct Node {
        std::int32_t layer = 0;
        Ui2dCommand command;
        std::uint8_t anchor = 0;
        std::int32_t next = -1;   // next node in draw order, -1 for the last
        std::uint8_t hidden = 0;  // set by placeInFrame only
    };
    using NodeRef = std::reference_wrapper<const Node>;

    // The budgets, indices of `counters` (these names are inferred, not specified).
    enum Budget : int {
        kLines,
        kTriangles,
        kQuads,
        kBlits,
        kTextBlits,
        kThumbnails,
        kClouds,
        kNoiseRects,
        kLayers,  // scene and world layers share one budget
        kBudgetCount
    };
    static constexpr std::uint64_t kLineCap = 4096;
    static constexpr std::uint64_t kTriangleCap = 200;
    static constexpr std::uint64_t kQuadCap = 100;
    static constexpr std::uint64_t kBlitCap = 220;
    static constexpr std::uint64_t kTextBlitCap = 220;
    static constexpr std::uint64_t kThumbnailCap = 10;
    static constexpr std::uint64_t kCloudCap = 4862;
    static constexpr std::uint64_t kNoiseCap = 4862;
    static constexpr std::uint64_t kLayerCap = 16;
    static constexpr std::size_t kMaxNodes = 4862;
    static constexpr int kLayerCount = 16;

    // Anchors: where a node goes when the frame is wider than the content area.
    static constexpr std::uint8_t kCentred = 0;
    static constexpr std::uint8_t kLeftAligned = 1;
    static constexpr std::uint8_t kRightAligned = 2;

    // The bit-shift effect of this frame's picture; may be empty.
    std::shared_ptr<const ShiftEffect> shift;
    // Commands without layer, anchor, budget or placement (the weather), drawn before
    // every layered command.
    std::vector<Ui2dCommand> unlayered;
    std::vector<Node> nodes;  // insertion order
    std::int32_t head = -1;
    std::array<std::int32_t, kLayerCount> layerLast;
    std::uint8_t anchor = kCentred;  // recorded in every node inserted from now on
    std::array<std::uint64_t, kBudgetCount> counters{};  // accepted since the last clear

    Ui2dList();

    // The one insertion path. False, with nothing changed, when the layer is outside 0..15,
    // the list is full or the counter has reached its cap.
    bool insert(const Ui2dCommand& command, int layer, std::uint64_t& counter, std::uint64_t cap);

    bool queueLine(const Ui2dLine& line, int layer);
    bool queueTriangle(const Ui2dTriangle& triangle, int layer);
    bool queueQuad(const Ui2dQuad& quad, int layer);
    // Refused when the source is empty either way or the target is empty horizontally.
    bool queueBlit(const Ui2dBlit& blit, int layer);
    bool queueTextBlit(const Ui2dTextBlit& blit, int layer);
    // The 128 x 96 save thumbnail `image` into `target`; a blit under its own budget.
    bool queueThumbnail(const Ui2dRect& target, int image, int layer);
    bool queueCloud(int frameWidth, int frameHeight, int layer, int imageWidth);
    // Refused once 220 blits are queued (thumbnails aside) or when the width is not above 0.
    bool queueNoise(const Ui2dRect& rect, int layer);
    bool queueSceneLayer(const Ui2dSceneLayer& layerCommand, int layer);
    bool queueWorldLayer(int layer);

    // The nodes that are not hidden, in draw order. The second form refills the caller's
    // vector, so a caller that keeps it allocates nothing once warm.
    std::vector<NodeRef> ordered() const;
    void ordered(std::vector<NodeRef>& out) const;
    // Every node, hidden ones included, in insertion order.
    std::vector<NodeRef> insertionOrder() const;
    // The rectangles of every noise node in draw order, hidden ones included.
    std::vector<Ui2dRect> noiseRects() const;
    void noiseRects(std::vector<Ui2dRect>& out) const;
    // Stores make(rectangle) in every noise node, in draw order, hidden ones included. An
    // empty `make` leaves the nodes as they are.
    void generateNoise(const std::function<std::shared_ptr<const NoiseEffect>(const Ui2dRect&)>& make);

    void clear();

    // Moves every command from content coordinates into a frame margin + contentWidth +
    // margin wide: left-aligned nodes stay, right-aligned ones move by twice the margin,
    // centred ones by the margin after clipping at the content edges 0 and contentWidth.
    void placeInFrame(int margin, int contentWidth);
};

}  // namespace velmora::render
