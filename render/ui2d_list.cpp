/*
 * Builds the frame's 2D display list and moves its commands from content to frame coordinates.
 * Each queue function checks its command and hands it to insert, which appends a node to storage,
 * links it into the draw order by layer and counts it against its kind's budget. placeInFrame
 * visits every node by its command kind. Centred nodes are first clipped to the content width by
 * clipLine, clipShape or clipBlit, which may mark them hidden, and nodes are then shifted by their
 * anchor's amount. ordered skips hidden nodes, while noiseRects and generateNoise walk all noise
 * nodes in draw order.
 */
#include "render/ui2d_list.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace velmora::render {
namespace {

// Coordinates are moved with wrap-around arithmetic, so that no producer's value can make
// the addition undefined.
std::int32_t addWrapped(std::int32_t value, std::int64_t amount) {
    // The amount is cut to its low 32 bits, and the unsigned sum wraps modulo 2^32.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(amount));
}

// Round to nearest, halves away from zero; the value lies between two 32-bit integers.
std::int32_t roundHalfAway(double value) { return static_cast<std::int32_t>(std::round(value)); }

// Moves the end (x, y, colour) of a line that lies beyond an edge onto that edge, with its
// y and colour components taken at the same place along the line towards the other end.
// Both ends are clipped against the line as queued (inferred, not specified: the two
// readings differ only in the rounding of the last step).
void clipEnd(std::int32_t& x, std::int32_t& y, std::uint32_t& color, std::int32_t otherX, std::int32_t otherY,
             std::uint32_t otherColor, std::int32_t width) {
    std::int32_t edge;
    // An end inside 0..width, width itself included, returns untouched.
    if (x < 0) {
        edge = 0;
    } else if (x > width) {
        edge = width;
    } else {
        return;
    }
    // t is the fraction of the way to the other end at which the line meets the edge. Example: x =
    // -10, otherX = 30 and edge 0 give t = 10 / 40 = 0.25. The divisor is never zero, because
    // clipLine has already hidden lines whose two ends lie beyond the same edge.
    const double t = (static_cast<double>(edge) - x) / (static_cast<double>(otherX) - x);
    y = roundHalfAway(y + (static_cast<double>(otherY) - y) * t);
    std::uint32_t mixed = 0;
    // All four bytes, alpha included, are interpolated and rounded separately.
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = (color >> shift) & 0xFFu;
        const double to = (otherColor >> shift) & 0xFFu;
        mixed |= (static_cast<std::uint32_t>(roundHalfAway(from + (to - from) * t)) & 0xFFu) << shift;
    }
    color = mixed;
    x = edge;
}

void clipLine(Ui2dLine& line, std::uint8_t& hidden, std::int32_t width) {
    if ((line.x0 < 0 && line.x1 < 0) || (line.x0 > width && line.x1 > width)) {
        hidden = 1;
        return;
    }
    // Both ends are clipped against this copy, so the second end is interpolated towards the first
    // end's queued position, not its clipped one.
    const Ui2dLine queued = line;
    clipEnd(line.x0, line.y0, line.color0, queued.x1, queued.y1, queued.color1, width);
    clipEnd(line.x1, line.y1, line.color1, queued.x0, queued.y0, queued.color0, width);
    // After clipping, a line with both ends at or left of 0, or both at or right of width, has
    // nothing to draw and is hidden.
    if (std::max(line.x0, line.x1) < 1 || std::min(line.x0, line.x1) >= width) hidden = 1;
    line.x0 = std::clamp(line.x0, 0, width);
    line.x1 = std::clamp(line.x1, 0, width);
}

// Blits are cut at the content edges, the source shrinking in proportion.
void clipBlit(Ui2dRect& source, Ui2dRect& target, std::uint8_t& hidden, std::int32_t width) {
    // The target's right is one past its last column, so right <= 0 or left >= width lies wholly
    // outside.
    if (!(target.right > 0 && target.left < width)) {
        hidden = 1;
        return;
    }
    const std::int64_t targetWidth = std::int64_t{target.right} - target.left;
    const std::int64_t sourceWidth = std::int64_t{source.right} - source.left;
    if (targetWidth <= 0) {  // only a command edited after queueing can get here
        hidden = 1;
        return;
    }
    if (target.left < 0) {
        // The source loses the same fraction of its width as the target, truncated towards zero.
        // Example: target -20..80 and source 0..50 give 50 * 20 / 100 = 10, so the source starts
        // at 10 and the target at 0.
        source.left = addWrapped(source.left, sourceWidth * -std::int64_t{target.left} / targetWidth);
        target.left = 0;
    }
    if (target.right > width) {
        source.right = addWrapped(source.right, -(sourceWidth * (std::int64_t{target.right} - width) / targetWidth));
        target.right = width;
    }
    // Cutting can leave no source columns, which hides the blit.
    if (source.left >= source.right) hidden = 1;
}

// Triangles and quads: one spanning the whole content width is stretched over the frame
// (returns true: it takes no further shift); otherwise hidden when outside, and an
// axis-aligned half of a rectangle is clamped to the content area.
template <std::size_t Count>
bool clipShape(const std::array<std::int32_t*, Count>& xs, std::uint32_t flags, std::uint8_t& hidden,
               std::int32_t width, std::int32_t margin) {
    std::int32_t low = *xs[0];
    std::int32_t high = *xs[0];
    for (std::int32_t* x : xs) {
        low = std::min(low, *x);
        high = std::max(high, *x);
    }
    // A shape running from at most 0 to at least width covers the content area. Its xs at or past
    // width move by twice the margin, xs in 1..width-1 by the margin, and xs at or below 0 stay
    // put. Example: margin 80 and width 640 turn xs 0, 320 and 640 into 0, 400 and 800.
    if (low <= 0 && high >= width) {
        for (std::int32_t* x : xs) {
            if (*x >= width) {
                *x = addWrapped(*x, 2 * std::int64_t{margin});
            } else if (*x >= 1) {
                *x = addWrapped(*x, margin);
            }
        }
        return true;
    }
    // A hidden shape is still clamped below, but that has no visible effect.
    if (high < 1 || low >= width) hidden = 1;
    // Clamping applies only when every x equals the minimum or the maximum, as with an
    // axis-aligned rectangle half, and only without kUi2dNoClamp.
    const bool twoColumns = std::all_of(xs.begin(), xs.end(), [&](const std::int32_t* x) { return *x == low || *x == high; });
    if (twoColumns && (flags & kUi2dNoClamp) == 0) {
        for (std::int32_t* x : xs) *x = std::clamp(*x, 0, width);
    }
    return false;
}

template <std::size_t Count>
void shiftAll(const std::array<std::int32_t*, Count>& xs, std::int64_t amount) {
    for (std::int32_t* x : xs) *x = addWrapped(*x, amount);
}

}  // namespace

// -1 marks every layer as having no node yet.
Ui2dList::Ui2dList() { layerLast.fill(-1); }

bool Ui2dList::insert(const Ui2dCommand& command, int layer, std::uint64_t& counter, std::uint64_t cap) {
    // The unsigned cast makes negative layers fail the 0..15 test as well. Every refusal happens
    // before anything changes.
    if (static_cast<unsigned>(layer) > 15u || nodes.size() >= kMaxNodes || counter >= cap) return false;
    const auto n = static_cast<std::int32_t>(nodes.size());
    // The node records the list's current anchor and starts with no successor and not hidden.
    nodes.push_back(Node{layer, command, anchor, -1, 0});
    Node& added = nodes.back();
    std::int32_t& last = layerLast[static_cast<std::size_t>(layer)];
    // An empty draw order means every layer is empty, so the new node simply becomes the head.
    if (head < 0) {
        head = n;
    } else if (last >= 0) {
        // Splicing after the layer's last node keeps queue order within the layer and stays ahead
        // of the nodes of later layers.
        added.next = nodes[static_cast<std::size_t>(last)].next;
        nodes[static_cast<std::size_t>(last)].next = n;
    } else {
        // The layer is empty: the node goes before the first node of a later layer.
        std::int32_t previous = -1;
        std::int32_t current = head;
        // Since this layer is empty, the walk passes only the nodes of earlier layers.
        while (current >= 0 && nodes[static_cast<std::size_t>(current)].layer <= layer) {
            previous = current;
            current = nodes[static_cast<std::size_t>(current)].next;
        }
        added.next = current;
        if (previous < 0) {
            head = n;
        } else {
            nodes[static_cast<std::size_t>(previous)].next = n;
        }
    }
    // The new node is now its layer's splice point for the next insertion.
    last = n;
    ++counter;
    return true;
}

bool Ui2dList::queueLine(const Ui2dLine& line, int layer) { return insert(line, layer, counters[kLines], kLineCap); }

bool Ui2dList::queueTriangle(const Ui2dTriangle& triangle, int layer) {
    return insert(triangle, layer, counters[kTriangles], kTriangleCap);
}

bool Ui2dList::queueQuad(const Ui2dQuad& quad, int layer) { return insert(quad, layer, counters[kQuads], kQuadCap); }

namespace {
bool copyRectsUsable(const Ui2dRect& source, const Ui2dRect& target) {
    // The source must be non-empty in both directions, the target only horizontally.
    return source.right > source.left && source.bottom > source.top && target.right > target.left;
}
}  // namespace

bool Ui2dList::queueBlit(const Ui2dBlit& blit, int layer) {
    if (!copyRectsUsable(blit.source, blit.target)) return false;
    return insert(blit, layer, counters[kBlits], kBlitCap);
}

bool Ui2dList::queueTextBlit(const Ui2dTextBlit& blit, int layer) {
    if (!copyRectsUsable(blit.source, blit.target)) return false;
    return insert(blit, layer, counters[kTextBlits], kTextBlitCap);
}

bool Ui2dList::queueThumbnail(const Ui2dRect& target, int image, int layer) {
    if (target.left >= target.right) return false;
    // The source rectangle is fixed, and the command counts under the thumbnail budget although it
    // is stored as a Ui2dBlit.
    return insert(Ui2dBlit{Ui2dRect{0, 0, 127, 95}, target, image}, layer, counters[kThumbnails], kThumbnailCap);
}

bool Ui2dList::queueCloud(int frameWidth, int frameHeight, int layer, int imageWidth) {
    // Cloud rectangles name their last column and row, hence the minus 1: a 640 x 480 frame gives
    // a target of 0,0..639,479.
    const Ui2dCloud cloud{Ui2dRect{0, 0, addWrapped(imageWidth, -1), 479},
                          Ui2dRect{0, 0, addWrapped(frameWidth, -1), addWrapped(frameHeight, -1)}};
    return insert(cloud, layer, counters[kClouds], kCloudCap);
}

bool Ui2dList::queueNoise(const Ui2dRect& rect, int layer) {
    // Noise also depends on the blit budget, yet it counts only against its own; rect.right holds
    // the width here.
    if (counters[kBlits] >= kBlitCap || rect.right <= 0) return false;
    return insert(Ui2dNoise{rect, nullptr}, layer, counters[kNoiseRects], kNoiseCap);
}

bool Ui2dList::queueSceneLayer(const Ui2dSceneLayer& layerCommand, int layer) {
    if (layerCommand.scene == 0) return false;
    return insert(layerCommand, layer, counters[kLayers], kLayerCap);
}

// World layers share the kLayers budget with scene layers.
bool Ui2dList::queueWorldLayer(int layer) { return insert(Ui2dWorldLayer{}, layer, counters[kLayers], kLayerCap); }

void Ui2dList::ordered(std::vector<NodeRef>& out) const {
    out.clear();
    for (std::int32_t i = head; i >= 0; i = nodes[static_cast<std::size_t>(i)].next) {
        const Node& node = nodes[static_cast<std::size_t>(i)];
        // Hidden nodes are skipped, so the result can be shorter than the node storage.
        if (!node.hidden) out.emplace_back(node);
    }
}

std::vector<Ui2dList::NodeRef> Ui2dList::ordered() const {
    std::vector<NodeRef> out;
    ordered(out);
    return out;
}

std::vector<Ui2dList::NodeRef> Ui2dList::insertionOrder() const {
    std::vector<NodeRef> out;
    out.reserve(nodes.size());
    // Storage order is the order of successful insertions.
    for (const Node& node : nodes) out.emplace_back(node);
    return out;
}

void Ui2dList::noiseRects(std::vector<Ui2dRect>& out) const {
    out.clear();
    for (std::int32_t i = head; i >= 0; i = nodes[static_cast<std::size_t>(i)].next) {
        if (const auto* noise = std::get_if<Ui2dNoise>(&nodes[static_cast<std::size_t>(i)].command)) {
            out.push_back(noise->rect);
        }
    }
}

std::vector<Ui2dRect> Ui2dList::noiseRects() const {
    std::vector<Ui2dRect> out;
    noiseRects(out);
    return out;
}

void Ui2dList::generateNoise(const std::function<std::shared_ptr<const NoiseEffect>(const Ui2dRect&)>& make) {
    if (!make) return;
    for (std::int32_t i = head; i >= 0; i = nodes[static_cast<std::size_t>(i)].next) {
        if (auto* noise = std::get_if<Ui2dNoise>(&nodes[static_cast<std::size_t>(i)].command)) {
            // Any effect already stored in the node is replaced.
            noise->effect = make(noise->rect);
        }
    }
}

void Ui2dList::clear() {
    // clear keeps the vector's capacity, and the anchor goes back to centred for the next frame.
    nodes.clear();
    head = -1;
    layerLast.fill(-1);
    anchor = kCentred;
    counters.fill(0);
    shift.reset();
    unlayered.clear();
}

void Ui2dList::placeInFrame(int margin, int contentWidth) {
    // With a zero margin nothing is clipped, hidden or moved, even commands outside the content
    // area.
    if (margin == 0) return;
    const std::int32_t w = contentWidth;
    for (Node& node : nodes) {
        // The shift is the margin for centred nodes, 0 for left-aligned and twice the margin for
        // right-aligned; any other anchor value is treated like centred but is never clipped.
        std::int64_t s = margin;
        if (node.anchor == kLeftAligned) s = 0;
        if (node.anchor == kRightAligned) s = 2 * std::int64_t{margin};
        const bool centred = node.anchor == kCentred;

        std::visit(
            [&](auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, Ui2dLine>) {
                    // Only centred lines are clipped, but every line is shifted.
                    if (centred) clipLine(c, node.hidden, w);
                    c.x0 = addWrapped(c.x0, s);
                    c.x1 = addWrapped(c.x1, s);
                } else if constexpr (std::is_same_v<T, Ui2dTriangle>) {
                    const std::array<std::int32_t*, 3> xs{&c.x0, &c.x1, &c.x2};
                    // A stretched shape is already placed in the frame, so the shift is skipped.
                    if (centred && clipShape(xs, c.flags, node.hidden, w, margin)) return;
                    shiftAll(xs, s);
                } else if constexpr (std::is_same_v<T, Ui2dQuad>) {
                    const std::array<std::int32_t*, 4> xs{&c.x0, &c.x1, &c.x2, &c.x3};
                    if (centred && clipShape(xs, c.flags, node.hidden, w, margin)) return;
                    shiftAll(xs, s);
                } else if constexpr (std::is_same_v<T, Ui2dBlit> || std::is_same_v<T, Ui2dTextBlit>) {
                    if (centred) clipBlit(c.source, c.target, node.hidden, w);
                    c.target.left = addWrapped(c.target.left, s);
                    c.target.right = addWrapped(c.target.right, s);
                } else if constexpr (std::is_same_v<T, Ui2dCloud>) {
                    // Clouds are shifted but never clipped or hidden.
                    c.target.left = addWrapped(c.target.left, s);
                    c.target.right = addWrapped(c.target.right, s);
                } else if constexpr (std::is_same_v<T, Ui2dNoise>) {
                    // Only the left field moves, because the rect's third field is a width.
                    c.rect.left = addWrapped(c.rect.left, s);
                } else if constexpr (std::is_same_v<T, Ui2dSceneLayer>) {
                    c.x = addWrapped(c.x, s);
                }
            },
            node.command);
    }
}

}  // namespace velmora::render
