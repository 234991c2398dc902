/*
 * Turns a 2D interface draw list into GPU data and draws it with SDL's GPU API. A visitor walks
 * the list's commands and emits triangles. It groups them into ranges, which are runs of vertices
 * sharing a blend kind and a texture, and into segments, which close at each scene layer and noise
 * command. Shift-effect pixels become instances that index a table of per-pixel code rows.
 * UiRenderer::init must come first. Each frame, upload rebuilds the geometry and GPU buffers and
 * caches image, text and cloud textures, and then draw, drawNoise and drawShift bind lazily built
 * pipelines; shutdown releases every handle.
 */
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "render/gpu_helpers.h"
#include "render/screen_effects.h"

namespace velmora::debug {
namespace {

// Every upload size is cast to a 32-bit byte count, so anything larger than this cannot go into
// one buffer and is rejected instead.
constexpr std::uint64_t kMaxBufferBytes = std::numeric_limits<std::uint32_t>::max();

// Reads a packed colour with alpha in the top byte, then red, green and blue. For example,
// 0x80FF0000 gives {1, 0, 0, about 0.502}.
std::array<float, 4> colourOf(std::uint32_t c) {
    return {static_cast<float>((c >> 16) & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

constexpr std::array<float, 4> kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

float at(std::int32_t v) { return static_cast<float>(v); }

// A rectangle that names its last column and row as one that ends past them.
render::Ui2dRect throughLastPixel(render::Ui2dRect r) {
    // The increment stops at the largest int32 because incrementing past it would be signed
    // overflow; such an edge simply stays where it is.
    if (r.right < std::numeric_limits<std::int32_t>::max()) ++r.right;
    if (r.bottom < std::numeric_limits<std::int32_t>::max()) ++r.bottom;
    return r;
}

// The RGBA bytes of a bitmap, or nothing when its size and pixels disagree or it is too
// large for one upload.
std::optional<std::vector<std::uint8_t>> rgbaBytes(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint32_t>& pixels) {
    // The product is taken in 64 bits so that two 32-bit sides cannot wrap. Because each side is
    // at most INT32_MAX, count * 4 also stays below 2^64, so the size check below cannot overflow
    // either.
    const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    // The INT32_MAX limits let uploadBitmap and upload cast the sides to int without change.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || pixels.size() != count ||
        count * 4 > kMaxBufferBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t p = pixels[i];
        // Each pixel's lowest byte is written first. For example, 0xAABBCCDD becomes the bytes DD,
        // CC, BB, AA in that order.
        bytes[i * 4] = static_cast<std::uint8_t>(p);
        bytes[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        bytes[i * 4 + 2] = static_cast<std::uint8_t>(p >> 16);
        bytes[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    return bytes;
}

// Returns null when rgbaBytes rejects the bitmap, so callers see a bad bitmap the same way as a
// failed upload.
SDL_GPUTexture* uploadBitmap(SDL_GPUDevice* device, const formats::Bitmap& bitmap) {
    const auto bytes = rgbaBytes(bitmap.width, bitmap.height, bitmap.pixels);
    if (!bytes) return nullptr;
    return uploadRgbaTexture(device, static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), *bytes);
}

// Visitor for the Ui2dCommand variant. Each call appends vertices to out_ and then either extends
// or opens a range through addRange. Noise and scene-layer commands instead close the open
// segment. finish must run last so that the trailing ranges get a segment and the shift tables get
// built.
class GeometryBuilder {
public:
    GeometryBuilder(UiGeometry& out, const UiTextureSource& textures) : out_(out), textures_(textures) {}

    // Builds a band one unit wide centred on the line. The offset (ox, oy) is half a unit,
    // perpendicular to the line. For (0,0)-(10,0), dx=1 and dy=0, so ox=0 and oy=0.5, and the
    // corners lie at y=±0.5. For a zero-length line, dx and dy stay 0, so all six vertices
    // collapse to one point and nothing is covered.
    void operator()(const render::Ui2dLine& line) {
        const std::size_t start = out_.vertices.size();
        float dx = at(line.x1) - at(line.x0);
        float dy = at(line.y1) - at(line.y0);
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f) {
            dx /= length;
            dy /= length;
        }
        const float ox = -dy / 2.0f;
        const float oy = dx / 2.0f;
        const auto c0 = colourOf(line.color0);
        // Colour e is used at the line's far end; without the per-vertex flag both ends take
        // color0.
        const auto e = colourOf((line.flags & render::kUi2dPerVertexColors) != 0 ? line.color1 : line.color0);
        const float x0 = at(line.x0), y0 = at(line.y0), x1 = at(line.x1), y1 = at(line.y1);
        vertex(x0 + ox, y0 + oy, c0);
        vertex(x1 + ox, y1 + oy, e);
        vertex(x1 - ox, y1 - oy, e);
        vertex(x0 + ox, y0 + oy, c0);
        vertex(x1 - ox, y1 - oy, e);
        vertex(x0 - ox, y0 - oy, c0);
        addRange(start, uiKindOfFlags(line.flags), nullptr);
    }

    void operator()(const render::Ui2dTriangle& t) {
        const std::size_t start = out_.vertices.size();
        const bool own = (t.flags & render::kUi2dPerVertexColors) != 0;
        vertex(at(t.x0), at(t.y0), colourOf(t.color0));
        vertex(at(t.x1), at(t.y1), colourOf(own ? t.color1 : t.color0));
        vertex(at(t.x2), at(t.y2), colourOf(own ? t.color2 : t.color0));
        addRange(start, uiKindOfFlags(t.flags), nullptr);
    }

    // Splits the quad along the 0–2 diagonal into triangles 0-1-2 and 0-3-2, which assumes the
    // corners are given in order around the quad.
    void operator()(const render::Ui2dQuad& q) {
        const std::size_t start = out_.vertices.size();
        const bool own = (q.flags & render::kUi2dPerVertexColors) != 0;
        const auto c0 = colourOf(q.color0);
        const auto c1 = colourOf(own ? q.color1 : q.color0);
        const auto c2 = colourOf(own ? q.color2 : q.color0);
        const auto c3 = colourOf(own ? q.color3 : q.color0);
        vertex(at(q.x0), at(q.y0), c0);
        vertex(at(q.x1), at(q.y1), c1);
        vertex(at(q.x2), at(q.y2), c2);
        vertex(at(q.x0), at(q.y0), c0);
        vertex(at(q.x3), at(q.y3), c3);
        vertex(at(q.x2), at(q.y2), c2);
        addRange(start, uiKindOfFlags(q.flags), nullptr);
    }

    void operator()(const render::Ui2dBlit& blit) {
        // An empty image function means no image can be found, so blits are skipped. copy also
        // skips any reference with no texture or a zero size.
        if (!textures_.image) return;
        copy(textures_.image(blit.image), blit.source, blit.target);
    }

    void operator()(const render::Ui2dTextBlit& blit) { copy(textures_.text, blit.source, blit.target); }

    void operator()(const render::Ui2dCloud& cloud) {
        // The cloud texture is asked for only once per build, on the first cloud command. An empty
        // reference is stored too, so a failed upload is not retried within the same build.
        if (!cloud_) cloud_ = textures_.cloud ? textures_.cloud() : UiTextureRef{};
        // The band's rectangles name their last column and row, where a blit's target ends one
        // past its last: copied as a blit, the band stopped a pixel of the interface short of
        // the frame's right and bottom edges, a strip of the picture under the page that
        // widens with the window.
        copy(*cloud_, throughLastPixel(cloud.source), throughLastPixel(cloud.target));
    }

    // The noise vertices are added to out_.vertices but never to a range, so draw does not draw
    // them. They are reached only through the segment this command closes, which records their
    // first vertex and count for drawNoise.
    void operator()(const render::Ui2dNoise& noise) {
        if (!noise.effect || noise.effect->entries.empty()) return;
        const auto first = static_cast<std::uint32_t>(out_.vertices.size());
        noiseRuns(*noise.effect);
        const auto count = static_cast<std::uint32_t>(out_.vertices.size() - first);
        closeSegment(nullptr, &noise, first, count);
    }

    // Closes the open segment with the layer attached, so the ranges drawn before and after the
    // layer never merge.
    void operator()(const render::Ui2dSceneLayer& layer) { closeSegment(&layer, nullptr, 0, 0); }

    void operator()(const render::Ui2dWorldLayer&) {}

    // The final segment carries neither a layer nor noise. Shift tables are built only for an
    // effect with a width of at least one and some content.
    void finish(const std::shared_ptr<const render::ShiftEffect>& shift) {
        closeSegment(nullptr, nullptr, 0, 0);
        if (!shift || shift->width < 1 || shift->empty()) return;
        shiftQuads(*shift);
    }

private:
    // The field order x, y, u, v, colour matches the attribute offsets 0, 8 and 16 that
    // makePipeline declares for UiVertex.
    void vertex(float x, float y, const std::array<float, 4>& colour, float u = 0.0f, float v = 0.0f) {
        out_.vertices.push_back(UiVertex{x, y, u, v, colour});
    }

    // Emits two triangles: top-left, top-right, bottom-right and top-left, bottom-right,
    // bottom-left. Each carries its corner's texture coordinate.
    void quad(float left, float top, float right, float bottom, const std::array<float, 4>& colour, float u0,
              float v0, float u1, float v1) {
        vertex(left, top, colour, u0, v0);
        vertex(right, top, colour, u1, v0);
        vertex(right, bottom, colour, u1, v1);
        vertex(left, top, colour, u0, v0);
        vertex(right, bottom, colour, u1, v1);
        vertex(left, bottom, colour, u0, v1);
    }

    // The target rectangle is in interface pixels, and the source rectangle is in texels
    // normalised by the texture size. For example, with a texture 256 wide, a source left of 64
    // gives u=0.25. The result is drawn as kind 0, which has no blending, with a white vertex
    // colour.
    void copy(const UiTextureRef& texture, const render::Ui2dRect& s, const render::Ui2dRect& t) {
        if (!texture.texture || texture.width == 0 || texture.height == 0) return;
        const std::size_t start = out_.vertices.size();
        const auto w = static_cast<float>(texture.width);
        const auto h = static_cast<float>(texture.height);
        quad(at(t.left), at(t.top), at(t.right), at(t.bottom), kWhite, at(s.left) / w, at(s.top) / h,
             at(s.right) / w, at(s.bottom) / h);
        addRange(start, 0, texture.texture);
    }

    // Merges the new vertices into the last range when that range has the same kind and texture
    // and ends exactly where the new vertices begin. Merging is allowed only while the last range
    // lies in the open segment, which means ranges.size() is greater than segmentStart_. This way
    // a range never spans a segment boundary. The end is summed in 64 bits so the comparison
    // cannot wrap.
    void addRange(std::size_t start, int kind, SDL_GPUTexture* texture) {
        const std::size_t end = out_.vertices.size();
        if (end == start) return;
        const auto first = static_cast<std::uint32_t>(start);
        const auto count = static_cast<std::uint32_t>(end - start);
        if (!out_.ranges.empty() && out_.ranges.size() > segmentStart_) {
            UiRenderer::Range& last = out_.ranges.back();
            if (last.kind == kind && last.texture == texture &&
                static_cast<std::uint64_t>(last.first) + last.count == first) {
                last.count += count;
                return;
            }
        }
        out_.ranges.push_back({kind, texture, first, count});
    }

    // The segment covers range indices from segmentStart_ up to the current count and may be
    // empty, for example when two layers follow each other. The next segment then starts where
    // this one ends.
    void closeSegment(const render::Ui2dSceneLayer* layer, const render::Ui2dNoise* noise, std::uint32_t first,
                      std::uint32_t count) {
        out_.segments.push_back({segmentStart_, out_.ranges.size(), layer, noise, first, count});
        segmentStart_ = out_.ranges.size();
    }

    // Each entry names one pixel, indexed as row * w + column. A run of entries on consecutive
    // pixels in the same row that share their settings becomes one quad n pixels wide. For
    // example, with w=8, pixels 10, 11 and 12 give a quad from x=2 to x=5 on row 1. Pixel 16 would
    // start row 2 and begin a new run. Entries out of order never join, and negative pixels are
    // skipped.
    void noiseRuns(const render::NoiseEffect& effect) {
        const std::int64_t w = effect.width;
        if (w < 1) return;
        const auto& entries = effect.entries;
        const float uiW = static_cast<float>(out_.uiWidth);
        const float uiH = static_cast<float>(out_.uiHeight);
        std::size_t i = 0;
        while (i < entries.size()) {
            const render::NoiseEffect::Entry& e = entries[i];
            if (e.pixel < 0) {
                ++i;
                continue;
            }
            const std::int64_t row = e.pixel / w;
            std::int64_t previous = e.pixel;
            std::size_t j = i + 1;
            auto follows = [&](const render::NoiseEffect::Entry& next) {
                return static_cast<std::int64_t>(next.pixel) == previous + 1 && next.pixel / w == row;
            };
            const float x = static_cast<float>(e.pixel % w);
            const float y = static_cast<float>(row);
            // A negative source means a fill. The run is keyed by color | mask, read as a 565
            // value.
            if (e.source < 0) {
                const auto value = static_cast<std::uint16_t>(e.color | e.mask);
                while (j < entries.size() && follows(entries[j]) && entries[j].source < 0 &&
                       static_cast<std::uint16_t>(entries[j].color | entries[j].mask) == value) {
                    ++previous;
                    ++j;
                }
                // The expanded colour is read from its low byte up as red, green and blue.
                const std::uint32_t rgb = render::expand565(value);
                // Alpha 0 tells the shader the colour is the finished pixel.
                const std::array<float, 4> colour = {static_cast<float>(rgb & 0xFFu) / 255.0f,
                                                     static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
                                                     static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f, 0.0f};
                const float n = static_cast<float>(j - i);
                quad(x, y, x + n, y + 1.0f, colour, 0.0f, 0.0f, 0.0f, 0.0f);
            } else {
                // A copy run needs the same source-minus-pixel offset, the same source row and the
                // same mask. That keeps the source texels one contiguous strip, so a single UV
                // span covers the whole run.
                const std::int64_t offset = static_cast<std::int64_t>(e.source) - e.pixel;
                const std::int64_t sourceRow = e.source / w;
                while (j < entries.size() && follows(entries[j]) && entries[j].source >= 0 &&
                       static_cast<std::int64_t>(entries[j].source) - entries[j].pixel == offset &&
                       entries[j].source / w == sourceRow && entries[j].mask == e.mask) {
                    ++previous;
                    ++j;
                }
                // The mask's 5-6-5 fields are passed as raw integers, not fractions. For example,
                // mask 0xFFFF gives {31, 63, 31, 1}. Alpha 1 marks a copy, where a fill has alpha
                // 0.
                const std::array<float, 4> colour = {static_cast<float>(e.mask >> 11),
                                                     static_cast<float>((e.mask >> 5) & 63),
                                                     static_cast<float>(e.mask & 31), 1.0f};
                const float n = static_cast<float>(j - i);
                const float sx = static_cast<float>(e.source % w);
                const float sy = static_cast<float>(sourceRow);
                // Source coordinates are normalised by the interface size, not by the effect
                // width.
                quad(x, y, x + n, y + 1.0f, colour, sx / uiW, sy / uiH, (sx + n) / uiW, (sy + 1.0f) / uiH);
            }
            i = j;
        }
    }

    // The codes of one pixel's terms, added as offset from the pixel, shift and mask: the
    // shader reads only the pixel itself and its left neighbour, and no left neighbour at
    // the start of a row. A term that moves every bit out, or keeps none, adds nothing: it
    // takes no channel, which leaves the four channels to terms that count.
    struct CodeWriter {
        UiShiftCodes codes{};
        std::size_t used = 0;
        bool rowStart = false;

        // Packs the mask into the low 16 bits and shift + 32 above them, adding 64 to that field
        // for the left neighbour. For example, shift -3 with mask 0x001F gives 0x001D001F for the
        // pixel itself and 0x005D001F for its left neighbour. Offsets other than 0 and -1 are
        // dropped, as are any terms after the array is full.
        void add(std::int64_t offset, std::int8_t shift, std::uint16_t mask) {
            if (used == codes.size() || mask == 0 || shift <= -16 || shift >= 16) return;
            const auto field = static_cast<std::uint32_t>(shift + 32);
            if (offset == 0) {
                codes[used++] = mask | field << 16;
            } else if (offset == -1 && !rowStart) {
                codes[used++] = mask | (field + 64) << 16;
            }
        }
    };

    // The codes table holds two rows for each pattern: the first built for a pixel inside a row,
    // the second for one at a row's start. Instances name a pattern index, so a pattern's rows sit
    // at 2 * index and 2 * index + 1. The reserve matches the most rows pushed: two per pattern,
    // two for the blank pattern and two per entry.
    void shiftQuads(const render::ShiftEffect& effect) {
        const std::int64_t w = effect.width;
        out_.shiftWidth = effect.width;
        std::vector<UiShiftCodes>& codes = out_.shiftCodes;
        codes.reserve(2 * (effect.patterns.size() + effect.entries.size() + 1));
        // The same terms as the CPU form of the effect reads.
        const auto inRange = [](std::int32_t first, std::int32_t count, std::size_t size) {
            const std::int64_t begin = std::max<std::int64_t>(first, 0);
            const std::int64_t end = std::min<std::int64_t>(std::int64_t{first} + count, static_cast<std::int64_t>(size));
            return std::pair{begin, end};
        };
        for (const render::ShiftEffect::Pattern& pattern : effect.patterns) {
            const auto [begin, end] = inRange(pattern.first, pattern.count, effect.terms.size());
            for (const bool rowStart : {false, true}) {
                CodeWriter writer{{}, 0, rowStart};
                for (std::int64_t k = begin; k < end; ++k) {
                    const render::ShiftTerm& term = effect.terms[static_cast<std::size_t>(k)];
                    writer.add(term.offset, term.shift, term.mask);
                }
                codes.push_back(writer.codes);
            }
        }
        // A pattern index outside the table has no terms: the blank pattern after it.
        const auto blank = static_cast<std::uint32_t>(effect.patterns.size());
        codes.push_back({});
        codes.push_back({});

        out_.shift.reserve(effect.entries.size() + effect.patterned.size());
        // Each entry is a pattern of its own, the same for both of its rows.
        for (const render::ShiftEffect::Entry& entry : effect.entries) {
            if (entry.pixel < 0) continue;
            const auto [begin, end] = inRange(entry.first, entry.count, effect.segments.size());
            // Whether an entry starts a row is known from its own pixel, so both of its rows are
            // written alike.
            CodeWriter writer{{}, 0, entry.pixel % w == 0};
            for (std::int64_t k = begin; k < end; ++k) {
                const render::ShiftSegment& term = effect.segments[static_cast<std::size_t>(k)];
                // The offset is source minus pixel, so only segments reading the pixel itself or
                // the pixel just before it produce a code.
                writer.add(std::int64_t{term.source} - entry.pixel, term.shift, term.mask);
            }
            // The index is taken before the two rows are pushed, and codes.size() is always even
            // here, so codes.size() / 2 is the number of the pattern being added.
            out_.shift.push_back({static_cast<std::uint32_t>(entry.pixel), static_cast<std::uint32_t>(codes.size() / 2)});
            codes.push_back(writer.codes);
            codes.push_back(writer.codes);
        }
        for (const render::ShiftEffect::PatternPixel& pixel : effect.patterned) {
            if (pixel.pixel < 0) continue;
            // Any pattern index that is negative or not below the number of patterns maps to the
            // blank pattern.
            const bool known = pixel.pattern >= 0 && static_cast<std::uint32_t>(pixel.pattern) < blank;
            out_.shift.push_back(
                {static_cast<std::uint32_t>(pixel.pixel), known ? static_cast<std::uint32_t>(pixel.pattern) : blank});
        }
    }

    // Both references must outlive the builder. buildUiGeometry keeps them within one call.
    UiGeometry& out_;
    const UiTextureSource& textures_;
    // Empty until the first cloud command of the build.
    std::optional<UiTextureRef> cloud_;
    // Index in out_.ranges where the open segment begins.
    std::uint64_t segmentStart_ = 0;
};

}  // namespace

// The lowest set bit wins. For example, flags 6 gives kind 2, and flags 7 gives kind 1.
// makePipeline turns kinds 1 to 3 into blend modes, and kind 0 is drawn without blending.
int uiKindOfFlags(std::uint32_t flags) {
    if (flags & 1u) return 1;
    if (flags & 2u) return 2;
    if (flags & 4u) return 3;
    return 0;
}

// The sizes are clamped to at least 1 because noiseRuns divides by them and the shaders receive
// them as the interface size. Unlayered commands are emitted before the ordered nodes, so they
// fall in the first segment.
UiGeometry buildUiGeometry(const render::Ui2dList& list, int width, int height, const UiTextureSource& textures) {
    UiGeometry out;
    out.uiWidth = std::max(width, 1);
    out.uiHeight = std::max(height, 1);
    GeometryBuilder builder(out, textures);
    for (const render::Ui2dCommand& command : list.unlayered) std::visit(builder, command);
    for (const render::Ui2dList::Node& node : list.ordered()) std::visit(builder, node.command);
    builder.finish(list.shift);
    return out;
}

// The resource counts given to each shader match what the draw methods bind. ui_vs and ui_shift_vs
// take a vertex uniform block, and ui_shift_vs also reads a storage buffer. The textured fragment
// shaders take one sampler, and ui_shift also takes a fragment uniform block. device is stored
// first so that shutdown can release whatever was created even after a failure.
bool UiRenderer::init(SDL_GPUDevice* device_, SDL_GPUTextureFormat colourFormat_, std::string* error) {
    device = device_;
    colourFormat = colourFormat_;
    vertexShader = createGpuShader(device, "ui_vs", SDL_GPU_SHADERSTAGE_VERTEX, {0, 0, 1});
    colourShader = createGpuShader(device, "ui_color", SDL_GPU_SHADERSTAGE_FRAGMENT, {});
    textureShader = createGpuShader(device, "ui_texture", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 0});
    noiseShader = createGpuShader(device, "ui_noise", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 0});
    shiftShader = createGpuShader(device, "ui_shift", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 1});
    shiftVertexShader = createGpuShader(device, "ui_shift_vs", SDL_GPU_SHADERSTAGE_VERTEX, {0, 1, 1});
    if (!vertexShader || !colourShader || !textureShader || !noiseShader || !shiftShader || !shiftVertexShader) {
        if (error) *error = std::string("UI renderer: shaders: ") + SDL_GetError();
        return false;
    }
    SDL_GPUSamplerCreateInfo info{};
    // Nearest filtering with clamped edges samples whole texels, so copies stay pixel-exact and
    // reads at a picture's border do not wrap.
    info.min_filter = SDL_GPU_FILTER_NEAREST;
    info.mag_filter = SDL_GPU_FILTER_NEAREST;
    info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    sampler = SDL_CreateGPUSampler(device, &info);
    return sampler != nullptr;
}

// Pipelines are released before the shaders they were built from. Each handle is nulled
// afterwards, so a second call finds nothing left to release. Clearing images also forgets the ids
// whose upload had failed.
void UiRenderer::shutdown() {
    if (!device) return;
    for (auto& kind : pipelines) {
        for (SDL_GPUGraphicsPipeline*& p : kind) {
            if (p) SDL_ReleaseGPUGraphicsPipeline(device, p);
            p = nullptr;
        }
    }
    if (vertexBuffer) SDL_ReleaseGPUBuffer(device, vertexBuffer);
    vertexBuffer = nullptr;
    if (shiftBuffer) SDL_ReleaseGPUBuffer(device, shiftBuffer);
    shiftBuffer = nullptr;
    if (shiftCodeBuffer) SDL_ReleaseGPUBuffer(device, shiftCodeBuffer);
    shiftCodeBuffer = nullptr;
    if (textTexture) SDL_ReleaseGPUTexture(device, textTexture);
    textTexture = nullptr;
    textWidth = textHeight = 0;
    textPixels.clear();
    if (cloudTexture) SDL_ReleaseGPUTexture(device, cloudTexture);
    cloudTexture = nullptr;
    for (auto& [id, texture] : images) {
        if (texture) SDL_ReleaseGPUTexture(device, texture);
    }
    images.clear();
    imageSources_.clear();
    releaseRetired();
    if (sampler) SDL_ReleaseGPUSampler(device, sampler);
    sampler = nullptr;
    for (SDL_GPUShader** s :
         {&vertexShader, &colourShader, &textureShader, &noiseShader, &shiftShader, &shiftVertexShader}) {
        if (*s) SDL_ReleaseGPUShader(device, *s);
        *s = nullptr;
    }
    vertexCount = 0;
    shiftCount = 0;
    shiftCodeRows = 0;
    ranges.clear();
    segments.clear();
}

// Defers the release until the next upload or shutdown, so textures still bound by this frame's
// draws stay alive until the frame has been submitted.
void UiRenderer::retire(SDL_GPUTexture* texture) {
    if (texture) retired_.push_back(texture);
}

void UiRenderer::releaseRetired() {
    if (device) {
        for (SDL_GPUTexture* texture : retired_) SDL_ReleaseGPUTexture(device, texture);
    }
    retired_.clear();
}

// Checks the cached texture against the id's current bitmap. Identity is compared by pointer, so a
// different bitmap object with equal pixels still gets uploaded anew. A null entry in images marks
// a failed id. This includes an id that had no bitmap when it was first asked for, and such an
// entry stays until shutdown.
UiRenderer::ImageRef UiRenderer::resolveImage(int id, const Sources& sources) {
    const auto cached = images.find(id);
    // An id whose image could not be had is not asked for again.
    if (cached != images.end() && cached->second == nullptr) return {};
    std::shared_ptr<const formats::Bitmap> bitmap = sources.image ? sources.image(id) : nullptr;
    if (cached != images.end()) {
        const auto& made = imageSources_[id];
        if (bitmap == made) return {cached->second, made->width, made->height};
        // Nothing to show under the id this frame: the picture made last stays for later.
        if (!bitmap) return {};
        // A new bitmap under the same id: earlier copies of this frame may still draw the
        // old texture, so it is released only after the frame.
        retire(cached->second);
    }
    // A failed upload is stored as null, so later calls return empty at once.
    SDL_GPUTexture* texture = bitmap && device ? uploadBitmap(device, *bitmap) : nullptr;
    images[id] = texture;
    if (texture) {
        imageSources_[id] = bitmap;
        return {texture, bitmap->width, bitmap->height};
    }
    imageSources_.erase(id);
    return {};
}

SDL_GPUTexture* UiRenderer::imageTexture(int id, const Sources& sources) { return resolveImage(id, sources).texture; }

// Must run once per frame, before the draws. It rebuilds the geometry and replaces every buffer,
// and it uploads images and the cloud lazily while the list is walked.
void UiRenderer::upload(const render::Ui2dList& list, int width, int height, const Sources& sources) {
    // Whatever the previous frame drew from has been submitted by now; SDL destroys each
    // object once the GPU is done with it.
    releaseRetired();
    // The cloud texture is released every frame and uploaded again only if the new list contains a
    // cloud command.
    if (device && cloudTexture) SDL_ReleaseGPUTexture(device, cloudTexture);
    cloudTexture = nullptr;

    const game::TextSurface* text = sources.text;
    if (device && text && text->width >= 1 && text->height >= 1 &&
        (!textTexture || textWidth != text->width || textHeight != text->height || textPixels != text->pixels)) {
        if (textTexture) SDL_ReleaseGPUTexture(device, textTexture);
        textTexture = nullptr;
        textWidth = textHeight = 0;
        textPixels.clear();
        const auto bytes = rgbaBytes(static_cast<std::uint32_t>(text->width), static_cast<std::uint32_t>(text->height),
                                     text->pixels);
        if (bytes) textTexture = uploadRgbaTexture(device, text->width, text->height, *bytes);
        if (textTexture) {
            textWidth = text->width;
            textHeight = text->height;
            textPixels = text->pixels;
        }
    }

    UiTextureSource textures;
    // Both functions capture sources by reference and are called only inside buildUiGeometry
    // below, while sources is still in scope.
    textures.image = [this, &sources](std::int32_t id) {
        const ImageRef ref = resolveImage(id, sources);
        return UiTextureRef{ref.texture, ref.width, ref.height};
    };
    textures.text = {textTexture, static_cast<std::uint32_t>(std::max(textWidth, 0)),
                     static_cast<std::uint32_t>(std::max(textHeight, 0))};
    textures.cloud = [this, &sources]() {
        if (!device || !sources.cloud) return UiTextureRef{};
        cloudTexture = uploadBitmap(device, *sources.cloud);
        if (!cloudTexture) return UiTextureRef{};
        return UiTextureRef{cloudTexture, sources.cloud->width, sources.cloud->height};
    };

    UiGeometry geometry = buildUiGeometry(list, width, height, textures);
    uiWidth = geometry.uiWidth;
    uiHeight = geometry.uiHeight;
    ranges = std::move(geometry.ranges);
    segments = std::move(geometry.segments);
    vertexCount = geometry.vertices.size();

    if (device && vertexBuffer) SDL_ReleaseGPUBuffer(device, vertexBuffer);
    vertexBuffer = nullptr;
    // The byte count is computed in 64 bits, so it can be checked against the 32-bit limit before
    // the cast.
    const std::uint64_t bytes = vertexCount * sizeof(UiVertex);
    // A list too large for one buffer draws nothing rather than a cut-off part.
    if (device && vertexCount > 0 && bytes <= kMaxBufferBytes)
        vertexBuffer = uploadBuffer(device, SDL_GPU_BUFFERUSAGE_VERTEX, geometry.vertices.data(),
                                    static_cast<std::uint32_t>(bytes));

    if (device && shiftBuffer) SDL_ReleaseGPUBuffer(device, shiftBuffer);
    if (device && shiftCodeBuffer) SDL_ReleaseGPUBuffer(device, shiftCodeBuffer);
    shiftBuffer = nullptr;
    shiftCodeBuffer = nullptr;
    shiftCount = 0;
    shiftCodeRows = 0;
    // Clamped to at least 1 because it is pushed to the shift vertex shader as the row width.
    shiftWidth = std::max(geometry.shiftWidth, 1);
    const std::uint64_t shiftBytes = geometry.shift.size() * sizeof(UiShiftInstance);
    const std::uint64_t codeBytes = geometry.shiftCodes.size() * sizeof(UiShiftCodes);
    // The same rule for the shift: all of it or nothing.
    if (!geometry.shift.empty() && shiftBytes <= kMaxBufferBytes && codeBytes <= kMaxBufferBytes) {
        // The counts are kept even without a device, but drawShift also needs both buffers, so
        // nothing is drawn in that case.
        shiftCount = static_cast<std::uint32_t>(geometry.shift.size());
        shiftCodeRows = static_cast<std::uint32_t>(geometry.shiftCodes.size());
        if (device) {
            shiftBuffer = uploadBuffer(device, SDL_GPU_BUFFERUSAGE_VERTEX, geometry.shift.data(),
                                       static_cast<std::uint32_t>(shiftBytes));
            shiftCodeBuffer = uploadBuffer(device, SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ,
                                           geometry.shiftCodes.data(), static_cast<std::uint32_t>(codeBytes));
        }
    }
}

// The noise and shift kinds pick their own fragment shaders. All other kinds choose between the
// textured and plain colour shader according to whether the range has a texture. The shift
// pipeline also swaps in its own vertex shader and reads one instance at a time.
SDL_GPUGraphicsPipeline* UiRenderer::makePipeline(int kind, bool textured) {
    SDL_GPUShader* fragment = kind == kNoiseKind   ? noiseShader
                              : kind == kShiftKind ? shiftShader
                              : textured           ? textureShader
                                                   : colourShader;
    const bool shift = kind == kShiftKind;
    SDL_GPUShader* vertex = shift ? shiftVertexShader : vertexShader;
    if (!device || !vertex || !fragment) return nullptr;
    // Each attribute is listed as location, slot, format and byte offset: position at 0, texture
    // coordinate at 8 and colour at 16.
    static constexpr SDL_GPUVertexAttribute kAttributes[] = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0},
        {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 8},
        {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 16},
    };
    // One unsigned pair per instance, which is the pixel and the pattern index that shiftQuads
    // pushes.
    static constexpr SDL_GPUVertexAttribute kShiftAttributes[] = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_UINT2, 0},
    };
    SDL_GPUVertexBufferDescription buffer{};
    buffer.slot = 0;
    buffer.pitch = shift ? sizeof(UiShiftInstance) : sizeof(UiVertex);
    buffer.input_rate = shift ? SDL_GPU_VERTEXINPUTRATE_INSTANCE : SDL_GPU_VERTEXINPUTRATE_VERTEX;

    SDL_GPUColorTargetDescription target{};
    target.format = colourFormat;
    SDL_GPUColorTargetBlendState& blend = target.blend_state;
    // Kinds 1 to 3 blend, and every other kind writes the fragment as it is. In all three modes
    // the source alpha replaces the destination alpha.
    if (kind >= 1 && kind <= 3) {
        blend.enable_blend = true;
        blend.color_blend_op = SDL_GPU_BLENDOP_ADD;
        blend.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
        blend.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        blend.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
        // Kind 1 adds the source colour to the destination.
        if (kind == 1) {
            blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
            blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        } else if (kind == 2) {
            blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
            blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        } else {
            // The game's third mode weighs the destination by the source alpha.
            blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
            // For example, a source colour of 0.2 with alpha 0.75 over a destination of 0.4 gives
            // 0.2 × 0.25 + 0.4 × 0.75 = 0.35.
            blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_ALPHA;
        }
    }

    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = vertex;
    info.fragment_shader = fragment;
    info.vertex_input_state.vertex_buffer_descriptions = &buffer;
    info.vertex_input_state.num_vertex_buffers = 1;
    info.vertex_input_state.vertex_attributes = shift ? kShiftAttributes : kAttributes;
    info.vertex_input_state.num_vertex_attributes =
        static_cast<Uint32>(shift ? std::size(kShiftAttributes) : std::size(kAttributes));
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.multisample_state.sample_count = SDL_GPU_SAMPLECOUNT_1;
    info.target_info.color_target_descriptions = &target;
    info.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(device, &info);
}

// Pipelines are built on first use for each kind and texture choice. A failed build leaves the
// slot null, so the next call tries again. Only kinds 0 to 3 pass here; drawNoise and drawShift
// fill their own slots directly.
SDL_GPUGraphicsPipeline* UiRenderer::pipeline(int kind, bool textured) {
    if (kind < 0 || kind > 3) return nullptr;
    SDL_GPUGraphicsPipeline*& cached = pipelines[static_cast<std::size_t>(kind)][textured ? 1 : 0];
    if (!cached) cached = makePipeline(kind, textured);
    return cached;
}

void UiRenderer::bindCommon(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                            float viewportHeight, SDL_GPUBuffer* buffer) {
    // The viewport covers the whole target. The interface size pushed to the vertex shader lets
    // vertices be given in interface pixels whatever the window size.
    const SDL_GPUViewport viewport{0.0f, 0.0f, viewportWidth, viewportHeight, 0.0f, 1.0f};
    SDL_SetGPUViewport(pass, &viewport);
    const float size[2] = {static_cast<float>(uiWidth), static_cast<float>(uiHeight)};
    SDL_PushGPUVertexUniformData(commands, 0, size, sizeof size);
    const SDL_GPUBufferBinding binding{buffer, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
}

// Draws ranges from index from up to, but not including, to; the end is clamped to the ranges
// held. This is typically one segment's span. A range whose pipeline cannot be built is skipped
// and the rest are still drawn.
void UiRenderer::draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                      float viewportHeight, std::size_t from, std::size_t to) {
    const std::size_t end = std::min(to, ranges.size());
    if (!vertexBuffer || !commands || !pass || from >= end) return;
    bindCommon(commands, pass, viewportWidth, viewportHeight, vertexBuffer);
    for (std::size_t i = from; i < end; ++i) {
        const Range& range = ranges[i];
        SDL_GPUGraphicsPipeline* p = pipeline(range.kind, range.texture != nullptr);
        if (!p) continue;
        SDL_BindGPUGraphicsPipeline(pass, p);
        if (range.texture) {
            const SDL_GPUTextureSamplerBinding binding{range.texture, sampler};
            SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
        }
        SDL_DrawGPUPrimitives(pass, range.count, 1, range.first, 0);
    }
}

void UiRenderer::drawShift(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                           float viewportHeight, SDL_GPUTexture* picture) {
    if (!picture || !shiftBuffer || !shiftCodeBuffer || shiftCount == 0 || !commands || !pass) return;
    // The shift pipeline always samples the picture, so only its textured slot is used.
    SDL_GPUGraphicsPipeline*& p = pipelines[kShiftKind][1];
    if (!p) p = makePipeline(kShiftKind, true);
    if (!p) return;
    bindCommon(commands, pass, viewportWidth, viewportHeight, shiftBuffer);
    // The layout of "ui_shift_vs"'s uniform block.
    struct {
        float size[2];
        std::uint32_t width;
        std::uint32_t codeRows;
    } const shape{{static_cast<float>(uiWidth), static_cast<float>(uiHeight)},
                  static_cast<std::uint32_t>(shiftWidth),
                  shiftCodeRows};
    SDL_PushGPUVertexUniformData(commands, 0, &shape, sizeof shape);
    SDL_BindGPUVertexStorageBuffers(pass, 0, &shiftCodeBuffer, 1);
    // One interface pixel across in texture coordinates, which reaches the left neighbour that the
    // codes can name.
    const float texel[2] = {1.0f / static_cast<float>(uiWidth), 0.0f};
    SDL_PushGPUFragmentUniformData(commands, 0, texel, sizeof texel);
    SDL_BindGPUGraphicsPipeline(pass, p);
    const SDL_GPUTextureSamplerBinding binding{picture, sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    // Six vertices are drawn for each instance, so every shifted pixel gets its own quad.
    SDL_DrawGPUPrimitives(pass, 6, shiftCount, 0, 0);
}

void UiRenderer::drawNoise(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, float viewportWidth,
                           float viewportHeight, SDL_GPUTexture* picture, const Segment& segment) {
    // Draws only the noise vertices that the segment recorded, which draw never reaches because
    // they belong to no range.
    if (!picture || !vertexBuffer || segment.noiseCount == 0 || !commands || !pass) return;
    // A segment of an earlier upload could name vertices this buffer does not hold.
    if (static_cast<std::uint64_t>(segment.noiseFirst) + segment.noiseCount > vertexCount) return;
    SDL_GPUGraphicsPipeline*& p = pipelines[kNoiseKind][1];
    if (!p) p = makePipeline(kNoiseKind, true);
    if (!p) return;
    bindCommon(commands, pass, viewportWidth, viewportHeight, vertexBuffer);
    SDL_BindGPUGraphicsPipeline(pass, p);
    const SDL_GPUTextureSamplerBinding binding{picture, sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    SDL_DrawGPUPrimitives(pass, segment.noiseCount, 1, segment.noiseFirst, 0);
}

// True when this upload holds shift instances or any segment carries noise vertices.
bool UiRenderer::hasNoise() const {
    if (shiftCount > 0) return true;
    return std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.noiseCount > 0; });
}

}  // namespace velmora::debug
