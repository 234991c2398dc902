#include "render/draw_batches.h"

#include <algorithm>
#include <utility>

#include "render/float_to_int.h"

namespace velmora::render {

std::vector<DrawBatch> buildDrawBatches(const SceneRasterList& list, const SceneView& view,
                                        const DrawListSettings& settings) {
    DrawBatchBuilder builder;
    builder.build(list, view, settings);
    return builder.take();
}

std::vector<DrawBatch> DrawBatchBuilder::take() {
    batches_.resize(used_);
    used_ = 0;
    return std::move(batches_);
}

std::span<const DrawBatch> DrawBatchBuilder::build(const SceneRasterList& list, const SceneView& view,
                                                   const DrawListSettings& settings) {
    used_ = 0;
    return append(list, view, settings);
}

std::span<const DrawBatch> DrawBatchBuilder::append(const SceneRasterList& list, const SceneView& view,
                                                    const DrawListSettings& settings) {
    std::uint32_t fogR = settings.fogColour[0], fogG = settings.fogColour[1], fogB = settings.fogColour[2];
    if (settings.greyscale == 1) fogR = fogG = fogB = (299 * fogR + 587 * fogG + 114 * fogB) / 1000;
    const float far = view.farPlane;
    const float fadeRange = far - view.fogEnd;
    const double fogScale = 256.0 / (static_cast<double>(far) - view.fogStart);
    const bool cpuFogOff = (settings.noCpuFog & 1) != 0;

    // Where each light set starts in the current batch; a set is valid for the batch whose
    // number is in `seenIn`.
    std::vector<std::uint32_t>& setStart = setStart_;
    std::vector<std::uint32_t>& seenIn = seenIn_;
    std::vector<std::uint32_t>& setLength = setLength_;
    setStart.assign(list.lightSets.size(), 0);
    seenIn.assign(list.lightSets.size(), 0);
    setLength.assign(list.lightSets.size(), 0);
    const std::size_t setCount = list.lightSets.size();
    std::uint32_t batchNumber = 0;

    // Bucket sizes from one sequential pass, so that each batch is allocated once; a
    // triangle whose chain does not match its flags only makes a reservation inexact.
    // The keys are read into a list of their own once: each lies on a cache line of its own
    // triangle, and the counting sort below needs them again.
    std::vector<std::uint32_t>& bucketSizes = bucketSizes_;
    std::vector<std::uint16_t>& keys = keys_;
    bucketSizes.assign(SceneRasterList::kBucketCount, 0);
    keys.resize(list.triangles.size());
    for (std::size_t i = 0; i < list.triangles.size(); ++i) {
        keys[i] = static_cast<std::uint16_t>(list.triangles[i].flags & SceneRasterList::kBucketMask);
        ++bucketSizes[keys[i]];
    }

    // The order each chain is expected to run in (newest first, as filing links them), from
    // a counting sort of the same pass. It only says what to fetch ahead: the walk itself
    // still follows the links, so a chain that differs is drawn as it stands. Fetching just
    // the next link left each step waiting on memory.
    std::vector<std::uint32_t>& bucketStart = bucketStart_;
    bucketStart.assign(SceneRasterList::kBucketCount + 1, 0);
    for (std::size_t key = 0; key < SceneRasterList::kBucketCount; ++key)
        bucketStart[key + 1] = bucketStart[key] + bucketSizes[key];
    std::vector<std::int32_t>& expected = expected_;
    expected.resize(list.triangles.size());
    {
        std::vector<std::uint32_t>& fill = fill_;
        fill.assign(bucketStart.begin(), bucketStart.end() - 1);
        for (std::size_t i = list.triangles.size(); i-- > 0;)
            expected[fill[keys[i]]++] = static_cast<std::int32_t>(i);
    }
    // Two stages: a triangle is fetched 2 * kAhead steps before its turn, and its vertices,
    // whose indices have arrived by then, kAhead steps before.
    constexpr std::size_t kAhead = 6;
    const auto fetch = [&](std::int32_t id) {
        const char* at = reinterpret_cast<const char*>(&list.triangles[static_cast<std::size_t>(id)]);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(QueuedTriangle) - 1);
    };
    const std::size_t vertexCount = list.vertices.size();
    // The address is made as an integer: a fetch never faults, so an index past the end needs
    // no test, and the compiler dropped fetches whose index was tested or clamped.
    const auto vertexBase = reinterpret_cast<std::uintptr_t>(list.vertices.data());
    const auto fetchVertices = [&](std::int32_t id) {
        const QueuedTriangle& t = list.triangles[static_cast<std::size_t>(id)];
        for (int k = 0; k < 3; ++k)
            __builtin_prefetch(reinterpret_cast<const void*>(vertexBase + std::uintptr_t{t.vertices[k]} * sizeof(QueuedVertex)));
    };

    for (std::size_t key = 0; key < SceneRasterList::kBucketCount; ++key) {
        std::int32_t id = list.bucketHeads[key];
        if (id < 0) continue;
        ++batchNumber;
        if (used_ == batches_.size()) batches_.emplace_back();
        DrawBatch& batch = batches_[used_];
        batch.vertices.clear();
        batch.lights.clear();
        batch.flags = static_cast<std::uint32_t>(key);
        const auto k = static_cast<std::uint32_t>(key);
        const bool fogHere = (k & (0x2000u | 0x80u)) == 0 && !cpuFogOff;
        batch.vertices.reserve(static_cast<std::size_t>(bucketSizes[key]) * 3);
        const std::size_t expectedFirst = bucketStart[key], expectedEnd = bucketStart[key + 1];
        for (std::size_t i = expectedFirst; i < std::min(expectedEnd, expectedFirst + 2 * kAhead); ++i) fetch(expected[i]);
        for (std::size_t i = expectedFirst; i < std::min(expectedEnd, expectedFirst + kAhead); ++i)
            fetchVertices(expected[i]);
        for (std::size_t steps = 0; id >= 0 && static_cast<std::size_t>(id) < list.triangles.size() &&
                                    steps < list.triangles.size();
             ++steps) {
            const QueuedTriangle& t = list.triangles[static_cast<std::size_t>(id)];
            if (expectedFirst + steps + 2 * kAhead < expectedEnd) fetch(expected[expectedFirst + steps + 2 * kAhead]);
            if (expectedFirst + steps + kAhead < expectedEnd) fetchVertices(expected[expectedFirst + steps + kAhead]);
            // A corner naming a vertex that is not there draws nothing of its triangle.
            if (t.vertices[0] >= vertexCount || t.vertices[1] >= vertexCount || t.vertices[2] >= vertexCount) {
                id = t.next;
                continue;
            }
            for (std::size_t corner = 0; corner < 3; ++corner) {
                const QueuedVertex& c = list.vertices[t.vertices[corner]];
                // Made in place: one built aside cost a further copy of 80 bytes per vertex.
                DrawBatchVertex& out = batch.vertices.emplace_back();
                const float d = (k & 0x800u) ? c.depth * 0.5f : c.depth;
                std::int32_t alpha = t.alpha;
                if ((k & 0x80u) == 0) {
                    std::int32_t fade = truncToI32((far - d) / fadeRange * 255.0f);
                    if (fade < 0) fade = 0;  // also the not-a-number and out-of-range value
                    alpha = std::min(alpha, fade);
                }
                const std::uint32_t a = static_cast<std::uint32_t>(alpha) << 24;
                if (settings.greyscale == 1) {
                    const std::uint32_t r = (c.colour >> 16) & 0xFF, g = (c.colour >> 8) & 0xFF, b = c.colour & 0xFF;
                    const std::uint32_t grey = (114 * b + 299 * r + 587 * g) / 1000;
                    out.colour = a | grey * 0x010101u;
                } else {
                    out.colour = c.colour | a;
                    if (settings.white) out.colour |= 0x00FFFFFFu;
                }
                if (fogHere) {
                    std::int32_t f = truncToI32((static_cast<double>(d) - view.fogStart) * fogScale);
                    if (f == INT32_MIN) f = 0;
                    const auto fu = static_cast<std::uint32_t>(std::clamp(f, 0, 256));
                    out.fogColour = (((fogR * fu) << 8) & 0x7FFF0000u) | ((fogG * fu) & 0x7FFFFF00u) | ((fogB * fu) >> 8);
                }
                out.x = settings.mirror == 1 ? settings.mirrorWidth - settings.offsetX - c.screenX
                                             : c.screenX + settings.offsetX;
                out.y = c.screenY + settings.offsetY;
                out.inverseDepth = c.inverseDepth;
                out.inverseDepth2 = c.inverseDepth;
                out.u = t.u[corner];
                out.v = t.v[corner];
                if ((k & 0x40u) && t.environment) {
                    out.envU = c.envU;
                    out.envV = c.envV;
                }
                out.sourceColour = c.sourceColour;
                out.depth = c.depth;
                if (c.lightSet >= 0 && static_cast<std::size_t>(c.lightSet) < setCount) {
                    const auto s = static_cast<std::size_t>(c.lightSet);
                    // A set's range is worked out once per batch, when it is first copied.
                    if (seenIn[s] != batchNumber) {
                        const SceneRasterList::LightSet& set = list.lightSets[s];
                        const std::size_t first = std::min<std::size_t>(set.first, list.lights.size());
                        const std::size_t end = first + std::min<std::size_t>(set.count, list.lights.size() - first);
                        seenIn[s] = batchNumber;
                        setStart[s] = static_cast<std::uint32_t>(batch.lights.size());
                        setLength[s] = static_cast<std::uint32_t>(end - first);
                        batch.lights.insert(batch.lights.end(), list.lights.begin() + static_cast<std::ptrdiff_t>(first),
                                            list.lights.begin() + static_cast<std::ptrdiff_t>(end));
                    }
                    out.viewX = c.viewX;
                    out.viewY = c.viewY;
                    out.normalX = c.normalX;
                    out.normalY = c.normalY;
                    out.normalZ = c.normalZ;
                    out.baseColour = c.baseColour & 0x00FFFFFFu;
                    out.firstLight = setStart[s];
                    out.lightCount = setLength[s];
                }
            }
            id = t.next;
        }
        if (!batch.vertices.empty()) ++used_;
    }
    return {batches_.data(), used_};
}

}  // namespace velmora::render
