/*
 * Applies the noise and shift effects to a 32-bit picture on the CPU, and flattens a shift effect
 * into plain per-pixel entries. Both appliers turn effect pixel numbers into picture indices
 * through TargetMap. They read every source from the unchanged picture before writing anything.
 * forEachShiftTerm walks entries and then patterned pixels in one pass. Its callers depend on the
 * nullptr call for a pixel coming before that pixel's segments, because each segment is folded
 * into the last value or entry pushed.
 */
#include "render/screen_effects.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace velmora::render {
namespace {

// Where an effect's pixel index lands in the target picture, or -1 when it does not.
struct TargetMap {
    std::int64_t effectWidth;
    std::int64_t width;
    std::int64_t height;
    std::size_t size;

    // Splits q by the effect's width and rebuilds it with the picture's width. For example,
    // effectWidth 640 and q 1281 give column 1, row 2, which is index 641 in a 320-wide picture.
    // The final size check catches a pixel vector shorter than width * height.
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
    // An effect width below 1 would make TargetMap divide by zero.
    if (effect.width < 1 || effect.entries.empty() || width < 1 || height < 1) return;
    const TargetMap map{effect.width, width, height, pixels.size()};
    std::vector<std::pair<std::int64_t, std::uint32_t>> writes;
    writes.reserve(effect.entries.size());
    for (const NoiseEffect::Entry& entry : effect.entries) {
        const std::int64_t target = map(entry.pixel);
        if (target < 0) continue;
        // A source that maps outside the picture drops the entry entirely, so the fallback colour
        // is used only when source is negative.
        std::uint16_t value = static_cast<std::uint16_t>(entry.color | entry.mask);
        if (entry.source >= 0) {
            const std::int64_t source = map(entry.source);
            if (source < 0) continue;
            value = static_cast<std::uint16_t>(quantize565(pixels[static_cast<std::size_t>(source)]) | entry.mask);
        }
        writes.emplace_back(target, expand565(value));
    }
    // Writes come last, so an entry that reads a pixel another entry overwrites still sees the
    // original value.
    for (const auto& [index, value] : writes) pixels[static_cast<std::size_t>(index)] = value;
}

namespace {

// For each pixel of the effect, entries first: visit(pixel, nullptr) as the pixel starts,
// then visit(pixel, &segment) for each of its terms that lies in range, written as a
// segment with its source in pixels.
template <class Visit>
void forEachShiftTerm(const ShiftEffect& effect, Visit&& visit) {
    const std::int64_t segmentCount = static_cast<std::int64_t>(effect.segments.size());
    for (const ShiftEffect::Entry& entry : effect.entries) {
        // Only the terms that lie inside the segment list count.
        const std::int64_t first = entry.first < 0 ? 0 : entry.first;
        // The sum is taken in 64 bits so first + count cannot overflow. The end comes from the raw
        // first, so first -2 with count 5 visits only segments 0, 1 and 2.
        const std::int64_t end = std::min(static_cast<std::int64_t>(entry.first) + entry.count, segmentCount);
        visit(entry.pixel, static_cast<const ShiftSegment*>(nullptr));
        for (std::int64_t i = first; i < end; ++i) {
            const ShiftSegment& segment = effect.segments[static_cast<std::size_t>(i)];
            visit(entry.pixel, &segment);
        }
    }
    const std::int64_t termCount = static_cast<std::int64_t>(effect.terms.size());
    for (const ShiftEffect::PatternPixel& pixel : effect.patterned) {
        visit(pixel.pixel, static_cast<const ShiftSegment*>(nullptr));
        // The pixel has already been visited, so a bad pattern index still yields a pixel with no
        // terms: black in applyShift, an empty entry in expandShift.
        if (pixel.pattern < 0 || static_cast<std::size_t>(pixel.pattern) >= effect.patterns.size()) continue;
        const ShiftEffect::Pattern& pattern = effect.patterns[static_cast<std::size_t>(pixel.pattern)];
        const std::int64_t first = pattern.first < 0 ? 0 : pattern.first;
        const std::int64_t end = std::min(static_cast<std::int64_t>(pattern.first) + pattern.count, termCount);
        for (std::int64_t i = first; i < end; ++i) {
            const ShiftTerm& term = effect.terms[static_cast<std::size_t>(i)];
            // A source that does not fit the pixel numbering reads as outside the picture.
            const std::int64_t source = std::int64_t{pixel.pixel} + term.offset;
            const ShiftSegment segment{
                source < INT32_MIN || source > INT32_MAX ? -1 : static_cast<std::int32_t>(source), term.shift,
                term.mask};
            visit(pixel.pixel, &segment);
        }
    }
}

}  // namespace

void applyShift(const ShiftEffect& effect, std::vector<std::uint32_t>& pixels, int width, int height) {
    if (effect.width < 1 || effect.empty() || width < 1 || height < 1) return;
    const TargetMap map{effect.width, width, height, pixels.size()};
    // Every new value is made from the picture before any is written.
    std::vector<std::pair<std::int64_t, std::uint16_t>> values;
    values.reserve(effect.entries.size() + effect.patterned.size());
    forEachShiftTerm(effect, [&](std::int32_t pixel, const ShiftSegment* segment) {
        if (!segment) {
            // The slot is pushed even when the pixel maps to -1, so the segments that follow still
            // OR into this pixel's own slot. The write loop then skips it.
            values.emplace_back(map(pixel), std::uint16_t{0});
            return;
        }
        const std::int64_t source = map(segment->source);
        // An outside source reads as 0, and every shift and mask of 0 contributes nothing.
        const std::uint16_t input = source < 0 ? std::uint16_t{0} : quantize565(pixels[static_cast<std::size_t>(source)]);
        values.back().second = static_cast<std::uint16_t>(values.back().second | shiftSegmentValue(*segment, input));
    });
    for (const auto& [target, value] : values) {
        if (target >= 0) pixels[static_cast<std::size_t>(target)] = expand565(value);
    }
}

ShiftEffect expandShift(const ShiftEffect& effect) {
    ShiftEffect out;
    out.width = effect.width;
    forEachShiftTerm(effect, [&](std::int32_t pixel, const ShiftSegment* segment) {
        if (!segment) {
            // The entry starts at the current end of the segment list, and each following segment
            // raises its count by one.
            out.entries.push_back({pixel, static_cast<std::int32_t>(out.segments.size()), 0});
            return;
        }
        out.segments.push_back(*segment);
        ++out.entries.back().count;
    });
    // Both lists are ascending; a stable sort keeps each pixel's own terms together.
    std::vector<ShiftEffect::Entry> sorted = out.entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ShiftEffect::Entry& a, const ShiftEffect::Entry& b) { return a.pixel < b.pixel; });
    ShiftEffect ordered;
    ordered.width = out.width;
    for (const ShiftEffect::Entry& entry : sorted) {
        // Segments are copied again in sorted order, and each entry's first is reset to its new
        // position so the output keeps each entry's segments consecutive.
        ordered.entries.push_back({entry.pixel, static_cast<std::int32_t>(ordered.segments.size()), entry.count});
        ordered.segments.insert(ordered.segments.end(), out.segments.begin() + entry.first,
                                out.segments.begin() + entry.first + entry.count);
    }
    return ordered;
}

}  // namespace velmora::render
