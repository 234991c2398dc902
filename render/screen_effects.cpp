#include "render/screen_effects.h"

#include <utility>

namespace velmora::render {
namespace {

// Where an effect's pixel index lands in the target picture, or -1 when it does not.
struct TargetMap {
    std::int64_t effectWidth;
    std::int64_t width;
    std::int64_t height;
    std::size_t size;

    std::int64_t operator()(std::int64_t q) const {
        if (q < 0) return -1;
        const std::int64_t column = q % effectWidth;
        const std::int64_t row = q / effectWidth;
        if (column >= width || row >= height) return -1;
        const std::int64_t index = row * width + column;
        return static_cast<std::uint64_t>(index) < size ? index : -1;
    }
};

}  // namespace

void applyNoise(const NoiseEffect& effect, std::vector<std::uint32_t>& pixels, int width, int height) {
    if (effect.width < 1 || effect.entries.empty() || width < 1 || height < 1) return;
    const TargetMap map{effect.width, width, height, pixels.size()};
    std::vector<std::pair<std::int64_t, std::uint32_t>> writes;
    writes.reserve(effect.entries.size());
    for (const NoiseEffect::Entry& entry : effect.entries) {
        const std::int64_t target = map(entry.pixel);
        if (target < 0) continue;
        std::uint16_t value = static_cast<std::uint16_t>(entry.color | entry.mask);
        if (entry.source >= 0) {
            const std::int64_t source = map(entry.source);
            if (source < 0) continue;
            value = static_cast<std::uint16_t>(quantize565(pixels[static_cast<std::size_t>(source)]) | entry.mask);
        }
        writes.emplace_back(target, expand565(value));
    }
    for (const auto& [index, value] : writes) pixels[static_cast<std::size_t>(index)] = value;
}

void applyShift(const ShiftEffect& effect, std::vector<std::uint32_t>& pixels, int width, int height) {
    if (effect.width < 1 || effect.entries.empty() || width < 1 || height < 1) return;
    const TargetMap map{effect.width, width, height, pixels.size()};
    const std::int64_t segmentCount = static_cast<std::int64_t>(effect.segments.size());
    std::vector<std::pair<std::int64_t, std::uint32_t>> writes;
    writes.reserve(effect.entries.size());
    for (const ShiftEffect::Entry& entry : effect.entries) {
        const std::int64_t target = map(entry.pixel);
        if (target < 0) continue;
        // Only the terms that lie inside the segment list count.
        const std::int64_t first = entry.first < 0 ? 0 : entry.first;
        std::int64_t end = static_cast<std::int64_t>(entry.first) + entry.count;
        if (end > segmentCount) end = segmentCount;
        std::uint16_t value = 0;
        for (std::int64_t i = first; i < end; ++i) {
            const ShiftSegment& segment = effect.segments[static_cast<std::size_t>(i)];
            const std::int64_t source = map(segment.source);
            const std::uint16_t input =
                source < 0 ? std::uint16_t{0} : quantize565(pixels[static_cast<std::size_t>(source)]);
            value = static_cast<std::uint16_t>(value | shiftSegmentValue(segment, input));
        }
        writes.emplace_back(target, expand565(value));
    }
    for (const auto& [index, value] : writes) pixels[static_cast<std::size_t>(index)] = value;
}

}  // namespace velmora::render
