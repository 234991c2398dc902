#include "formats/truetype.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::formats {
namespace {

// A range of the file: offsets and lengths in 64 bits, so no sum read from the file wraps.
struct Range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t end() const { return offset + length; }
};

class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> b) : b_(b) {}
    std::uint64_t size() const { return b_.size(); }
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // Callers check has() first.
    std::uint8_t u8(std::uint64_t at) const { return b_[static_cast<std::size_t>(at)]; }
    std::uint16_t u16(std::uint64_t at) const {
        return static_cast<std::uint16_t>((std::uint32_t{u8(at)} << 8) | u8(at + 1));
    }
    std::int16_t i16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const { return (std::uint32_t{u16(at)} << 16) | u16(at + 2); }
    bool tag(std::uint64_t at, std::string_view t) const {
        return has(at, 4) && u8(at) == static_cast<std::uint8_t>(t[0]) && u8(at + 1) == static_cast<std::uint8_t>(t[1]) &&
               u8(at + 2) == static_cast<std::uint8_t>(t[2]) && u8(at + 3) == static_cast<std::uint8_t>(t[3]);
    }

private:
    std::span<const std::uint8_t> b_;
};

Error fail(const std::string& text) { return makeError("TrueType: " + text); }

// Bounds of a glyph's outline points, in font units.
struct Bounds {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One component of a composite glyph, with the transform the rasteriser will apply.
struct Component {
    std::uint16_t glyph = 0;
    std::array<float, 6> mtx{1, 0, 0, 1, 0, 0};
};

struct Glyph {
    Range range;                       // empty: no outline
    std::int16_t contours = 0;
    Bounds box;                        // the box the glyph's header states
    std::uint32_t vertices = 0;        // simple glyph: what the decoder allocates
    std::optional<Bounds> points;      // simple glyph: where its points lie
    std::vector<Component> components;
    bool strayPoints = false;          // simple glyph: points far outside its box
};

// Points may lie outside the stated box by at most the box's size (at least 64 units): the
// rasteriser sizes its bitmap from the box but flattens curves wherever the points are.
bool insideBox(const Bounds& p, const Bounds& box) {
    const std::int64_t slack =
        std::max<std::int64_t>({std::int64_t{box.x1} - box.x0, std::int64_t{box.y1} - box.y0, 64});
    return p.x0 >= box.x0 - slack && p.x1 <= box.x1 + slack && p.y0 >= box.y0 - slack && p.y1 <= box.y1 + slack;
}

// A simple glyph's contours, instructions, flags and coordinates, all inside its range.
Result<bool> checkSimpleGlyph(const Bytes& b, Glyph& g, std::uint16_t index) {
    const std::string prefix = "glyph " + std::to_string(index) + ": ";
    const std::uint64_t end = g.range.end();
    std::uint64_t p = g.range.offset + 10;
    const auto nc = static_cast<std::uint64_t>(g.contours);
    if (p + 2 * nc + 2 > end) return fail(prefix + "contours outside the glyph");
    std::uint32_t previous = 0;
    std::vector<std::uint32_t> ends(static_cast<std::size_t>(nc));
    for (std::uint64_t c = 0; c < nc; ++c) {
        const std::uint32_t e = b.u16(p + 2 * c);
        if (c > 0 && e <= previous) return fail(prefix + "contour ends out of order");
        ends[static_cast<std::size_t>(c)] = previous = e;
    }
    const std::uint32_t n = previous + 1;
    g.vertices = n + 2 * static_cast<std::uint32_t>(nc);
    p += 2 * nc;
    const std::uint64_t instructions = b.u16(p);
    p += 2 + instructions;
    if (p > end) return fail(prefix + "instructions outside the glyph");

    std::vector<std::uint8_t> flags(n);
    for (std::uint32_t i = 0; i < n;) {
        if (p >= end) return fail(prefix + "flags outside the glyph");
        const std::uint8_t f = b.u8(p++);
        std::uint32_t repeat = 0;
        if (f & 8) {
            if (p >= end) return fail(prefix + "flags outside the glyph");
            repeat = b.u8(p++);
        }
        for (std::uint32_t r = 0; r <= repeat && i < n; ++r) flags[i++] = f;
    }
    // The decoder reads the point after a contour's first one when that first point is off
    // the curve: a last contour made of one such point would send it past its buffer.
    const std::uint32_t lastStart = nc > 1 ? ends[ends.size() - 2] + 1 : 0;
    if (lastStart == n - 1 && !(flags[n - 1] & 1)) return fail(prefix + "last contour is one off-curve point");

    std::vector<std::int16_t> xs(n), ys(n);
    const auto coordinates = [&](std::vector<std::int16_t>& out, std::uint8_t shortBit, std::uint8_t sameBit) {
        std::int32_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t f = flags[i];
            if (f & shortBit) {
                if (p + 1 > end) return false;
                const std::int32_t d = b.u8(p++);
                v += (f & sameBit) ? d : -d;
            } else if (!(f & sameBit)) {
                if (p + 2 > end) return false;
                v += b.i16(p);
                p += 2;
            }
            out[i] = static_cast<std::int16_t>(v);  // the decoder keeps 16 bits
        }
        return true;
    };
    if (!coordinates(xs, 2, 16) || !coordinates(ys, 4, 32)) return fail(prefix + "coordinates outside the glyph");
    Bounds pts{xs[0], ys[0], xs[0], ys[0]};
    for (std::uint32_t i = 1; i < n; ++i) {
        pts.x0 = std::min<std::int32_t>(pts.x0, xs[i]);
        pts.x1 = std::max<std::int32_t>(pts.x1, xs[i]);
        pts.y0 = std::min<std::int32_t>(pts.y0, ys[i]);
        pts.y1 = std::max<std::int32_t>(pts.y1, ys[i]);
    }
    // Not drawn, but no reason to refuse the font: its reads are all inside the glyph.
    if (!insideBox(pts, g.box)) {
        g.strayPoints = true;
        return true;
    }
    g.points = pts;
    return true;
}

// A composite glyph's component records, all inside its range, each placed by offsets
// (the decoder cannot place one by matching points).
Result<bool> checkCompositeGlyph(const Bytes& b, Glyph& g, std::uint16_t index) {
    const std::string prefix = "glyph " + std::to_string(index) + ": ";
    const std::uint64_t end = g.range.end();
    std::uint64_t p = g.range.offset + 10;
    for (bool more = true; more;) {
        if (p + 4 > end) return fail(prefix + "component outside the glyph");
        const std::uint16_t flags = b.u16(p);
        Component c;
        c.glyph = b.u16(p + 2);
        p += 4;
        if (!(flags & 2)) return fail(prefix + "component placed by matching points");
        const std::uint64_t args = (flags & 1) ? 4 : 2;
        if (p + args > end) return fail(prefix + "component outside the glyph");
        if (flags & 1) {
            c.mtx[4] = b.i16(p);
            c.mtx[5] = b.i16(p + 2);
        } else {
            c.mtx[4] = static_cast<std::int8_t>(b.u8(p));
            c.mtx[5] = static_cast<std::int8_t>(b.u8(p + 1));
        }
        p += args;
        const auto f2dot14 = [&](std::uint64_t at) { return b.i16(at) / 16384.0f; };
        if (flags & (1 << 3)) {
            if (p + 2 > end) return fail(prefix + "component outside the glyph");
            c.mtx[0] = c.mtx[3] = f2dot14(p);
            c.mtx[1] = c.mtx[2] = 0;
            p += 2;
        } else if (flags & (1 << 6)) {
            if (p + 4 > end) return fail(prefix + "component outside the glyph");
            c.mtx[0] = f2dot14(p);
            c.mtx[1] = c.mtx[2] = 0;
            c.mtx[3] = f2dot14(p + 2);
            p += 4;
        } else if (flags & (1 << 7)) {
            if (p + 8 > end) return fail(prefix + "component outside the glyph");
            c.mtx[0] = f2dot14(p);
            c.mtx[1] = f2dot14(p + 2);
            c.mtx[2] = f2dot14(p + 4);
            c.mtx[3] = f2dot14(p + 6);
            p += 8;
        }
        g.components.push_back(c);
        more = (flags & (1 << 5)) != 0;
    }
    return true;
}

// Resolves components depth first: the vertex count and the point bounds of each glyph,
// as the decoder will produce them (its transform in single precision, vertices stored in
// 16 bits, so every transformed corner must fit).
class Resolver {
public:
    Resolver(std::vector<Glyph>& glyphs) : glyphs_(glyphs), state_(glyphs.size(), 0), result_(glyphs.size()) {}

    Result<bool> resolve(std::size_t index, int depth) {
        if (state_[index] == 2) return true;
        if (state_[index] == 1) return fail("glyph " + std::to_string(index) + ": components form a circle");
        if (depth > kMaxComponentDepth) return fail("glyph " + std::to_string(index) + ": components nested too deep");
        Glyph& g = glyphs_[index];
        Resolved r;
        if (g.strayPoints) {
            r.undrawable = true;
        } else if (g.contours > 0) {
            r.vertices = g.vertices;
            r.points = g.points;
            r.reach = unite(*g.points, r.reach);
        } else if (g.contours < 0) {
            state_[index] = 1;
            for (const Component& c : g.components) {
                if (c.glyph >= glyphs_.size()) continue;  // the decoder draws nothing for it
                if (auto sub = resolve(c.glyph, depth + 1); !sub) return sub;
                const Resolved& part = result_[c.glyph];
                if (part.undrawable) {
                    r.undrawable = true;  // the decoder would draw that part too
                    break;
                }
                r.vertices += part.vertices;
                if (r.vertices > kMaxGlyphVertices) break;
                if (!part.points) continue;
                const auto reach = transformed(part.reach, c.mtx);
                if (!reach) return fail("glyph " + std::to_string(index) + ": component moved out of range");
                r.reach = unite(*reach, r.reach);
                const Bounds moved = *transformed(*part.points, c.mtx);  // inside the reach
                r.points = r.points ? unite(*r.points, moved) : moved;
            }
            if (r.points && !insideBox(*r.points, g.box)) r.undrawable = true;
        }
        if (!r.undrawable && r.vertices > kMaxGlyphVertices) {
            return fail("glyph " + std::to_string(index) + ": too many points");
        }
        result_[index] = r;
        state_[index] = 2;
        return true;
    }

    bool undrawable(std::size_t index) const { return result_[index].undrawable; }

private:
    struct Resolved {
        bool undrawable = false;
        std::uint32_t vertices = 0;
        std::optional<Bounds> points;
        // Every coordinate the decoder stores, the origin included: it keeps (0, 0) as the
        // control point of a straight edge and transforms that too.
        Bounds reach;
    };

    static Bounds unite(const Bounds& a, const Bounds& b) {
        return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    }

    static std::optional<Bounds> transformed(const Bounds& p, const std::array<float, 6>& mtx) {
        const float m = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
        const float n = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
        Bounds out{};
        bool first = true;
        for (const std::int32_t x : {p.x0, p.x1}) {
            for (const std::int32_t y : {p.y0, p.y1}) {
                const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
                const float tx = m * (mtx[0] * fx + mtx[2] * fy + mtx[4]);
                const float ty = n * (mtx[1] * fx + mtx[3] * fy + mtx[5]);
                if (!(tx > -32769.0f && tx < 32768.0f && ty > -32769.0f && ty < 32768.0f)) return std::nullopt;
                const auto ix = static_cast<std::int32_t>(static_cast<std::int16_t>(tx));
                const auto iy = static_cast<std::int32_t>(static_cast<std::int16_t>(ty));
                out = first ? Bounds{ix, iy, ix, iy}
                            : Bounds{std::min(out.x0, ix), std::min(out.y0, iy), std::max(out.x1, ix),
                                     std::max(out.y1, iy)};
                first = false;
            }
        }
        return out;
    }

    std::vector<Glyph>& glyphs_;
    std::vector<std::uint8_t> state_;  // 0 not met, 1 being resolved, 2 done
    std::vector<Resolved> result_;
};

// The character map the rasteriser will search (the last Unicode one, as it picks) and the
// reads its search makes.
Result<bool> checkCharacterMap(const Bytes& b, const Range& cmap) {
    if (cmap.length < 4) return fail("cmap too short");
    const std::uint64_t count = b.u16(cmap.offset + 2);
    if (4 + 8 * count > cmap.length) return fail("cmap encodings outside the table");
    std::optional<std::uint64_t> chosen;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t rec = cmap.offset + 4 + 8 * i;
        const std::uint16_t platform = b.u16(rec);
        const std::uint16_t encoding = b.u16(rec + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = b.u32(rec + 4);
    }
    if (!chosen) return fail("no Unicode character map");
    if (*chosen < 4 || *chosen + 2 > cmap.length) return fail("character map outside the cmap table");
    const std::uint64_t at = cmap.offset + *chosen;
    const std::uint64_t room = cmap.length - *chosen;
    const std::uint16_t format = b.u16(at);
    switch (format) {
        case 0:
            if (room < 6 || b.u16(at + 2) > room) return fail("character map outside the cmap table");
            return true;
        case 6:
            if (room < 10 || 10 + 2 * std::uint64_t{b.u16(at + 8)} > room) {
                return fail("character map outside the cmap table");
            }
            return true;
        case 4: {
            if (room < 14) return fail("character map outside the cmap table");
            const std::uint32_t segments = b.u16(at + 6) >> 1;
            if (segments == 0 || 16 + 8 * std::uint64_t{segments} > room) {
                return fail("character map segments outside the cmap table");
            }
            // The search steps by these hints without checking them: only the values that
            // keep it inside the segment list are accepted.
            std::uint32_t selector = 0;
            while ((2u << selector) <= segments) ++selector;
            const std::uint32_t range = 1u << selector;
            if ((b.u16(at + 8) >> 1) != range || b.u16(at + 10) != selector ||
                (b.u16(at + 12) >> 1) != segments - range) {
                return fail("character map search hints do not match its segments");
            }
            const std::uint64_t ends = at + 14, starts = ends + 2 * segments + 2;
            const std::uint64_t rangeOffsets = starts + 4 * std::uint64_t{segments};
            for (std::uint32_t s = 0; s < segments; ++s) {
                const std::uint16_t last = b.u16(ends + 2 * s), first = b.u16(starts + 2 * s);
                const std::uint16_t offset = b.u16(rangeOffsets + 2 * s);
                if (offset == 0 || first > last) continue;
                const std::uint64_t lastRead = rangeOffsets + 2 * s + offset + 2 * static_cast<std::uint64_t>(last - first);
                if (lastRead + 2 > cmap.end()) return fail("character map glyph ids outside the cmap table");
            }
            return true;
        }
        case 12:
        case 13:
            if (room < 16 || 16 + 12 * std::uint64_t{b.u32(at + 12)} > room) {
                return fail("character map groups outside the cmap table");
            }
            return true;
        default: return fail("unsupported character map format " + std::to_string(format));
    }
}

}  // namespace

Result<TrueTypeLayout> checkTrueType(std::span<const std::uint8_t> bytes) {
    const Bytes b(bytes);
    if (!b.has(0, 12)) return fail("file too short");
    TrueTypeLayout layout;
    if (b.tag(0, "ttcf")) {
        // A collection: its first font.
        if (!b.has(0, 16)) return fail("collection header truncated");
        const std::uint32_t version = b.u32(4);
        if (version != 0x00010000 && version != 0x00020000) return fail("unknown collection version");
        if (static_cast<std::int32_t>(b.u32(8)) < 1) return fail("collection without fonts");
        layout.fontStart = b.u32(12);
        if (layout.fontStart > 0x7FFFFFFFu) return fail("font outside the file");
    } else if (!(b.tag(0, std::string_view("1\0\0\0", 4)) || b.tag(0, "typ1") || b.tag(0, "OTTO") || b.tag(0, std::string_view("\0\1\0\0", 4)) ||
                 b.tag(0, "true"))) {
        return fail("not a font");
    }
    const std::uint64_t start = layout.fontStart;
    if (!b.has(start, 12)) return fail("table directory outside the file");
    const std::uint64_t tableCount = b.u16(start + 4);
    if (!b.has(start + 12, 16 * tableCount)) return fail("table directory outside the file");

    // The first record of a tag, as the rasteriser looks tables up.
    const auto find = [&](std::string_view tag) -> std::optional<Range> {
        for (std::uint64_t i = 0; i < tableCount; ++i) {
            const std::uint64_t rec = start + 12 + 16 * i;
            if (b.tag(rec, tag)) return Range{b.u32(rec + 8), b.u32(rec + 12)};
        }
        return std::nullopt;
    };
    // A CFF-based font (CFF or a variable font's CFF2) is refused as what it is, not as a
    // TrueType font short of a table: also when glyf or loca is there without the other
    // (a converter's leftover), since its outlines are the CFF ones.
    if ((!find("glyf") || !find("loca")) && (find("CFF ") || find("CFF2"))) {
        return fail("CFF outlines are not supported");
    }
    std::array<Range, 7> tables;
    constexpr std::array<std::string_view, 7> kTags = {"head", "hhea", "hmtx", "maxp", "cmap", "loca", "glyf"};
    for (std::size_t t = 0; t < kTags.size(); ++t) {
        const auto found = find(kTags[t]);
        if (!found || found->offset == 0) {
            return fail("missing table " + std::string(kTags[t]));
        }
        if (!b.has(found->offset, found->length)) return fail("table " + std::string(kTags[t]) + " outside the file");
        tables[t] = *found;
    }
    const Range &head = tables[0], &hhea = tables[1], &hmtx = tables[2], &maxp = tables[3];
    const Range &cmap = tables[4], &loca = tables[5], &glyf = tables[6];

    if (head.length < 54) return fail("head too short");
    const std::uint16_t locaFormat = b.u16(head.offset + 50);
    if (locaFormat > 1) return fail("unknown glyph index format");
    if (hhea.length < 36) return fail("hhea too short");
    if (4 * std::uint64_t{b.u16(hhea.offset + 34)} > hmtx.length) return fail("hmtx shorter than its metrics");
    if (maxp.length < 6) return fail("maxp too short");
    layout.glyphCount = b.u16(maxp.offset + 4);

    if (auto map = checkCharacterMap(b, cmap); !map) return map.error();

    const std::uint64_t entry = locaFormat == 0 ? 2 : 4;
    const std::uint64_t glyphCount = layout.glyphCount;
    if ((glyphCount + 1) * entry > loca.length) return fail("loca shorter than the glyph count");
    const auto locaAt = [&](std::uint64_t i) -> std::uint64_t {
        return locaFormat == 0 ? 2 * std::uint64_t{b.u16(loca.offset + 2 * i)} : b.u32(loca.offset + 4 * i);
    };
    std::vector<Glyph> glyphs(static_cast<std::size_t>(glyphCount));
    for (std::uint64_t i = 0; i < glyphCount; ++i) {
        const std::uint64_t g1 = locaAt(i), g2 = locaAt(i + 1);
        if (g1 > g2 || g2 > glyf.length) return fail("glyph " + std::to_string(i) + " outside glyf");
        Glyph& g = glyphs[static_cast<std::size_t>(i)];
        if (g1 == g2) continue;
        g.range = {glyf.offset + g1, g2 - g1};
        if (g.range.length < 10) return fail("glyph " + std::to_string(i) + " header truncated");
        g.contours = b.i16(g.range.offset);
        g.box = {b.i16(g.range.offset + 2), b.i16(g.range.offset + 4), b.i16(g.range.offset + 6),
                 b.i16(g.range.offset + 8)};
        const auto index = static_cast<std::uint16_t>(i);
        if (g.contours > 0) {
            if (auto r = checkSimpleGlyph(b, g, index); !r) return r.error();
        } else if (g.contours < 0) {
            if (auto r = checkCompositeGlyph(b, g, index); !r) return r.error();
        }
    }
    Resolver resolver(glyphs);
    layout.undrawable.assign(glyphs.size(), false);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (auto r = resolver.resolve(i, 0); !r) return r.error();
        layout.undrawable[i] = resolver.undrawable(i);
    }
    return layout;
}

}  // namespace velmora::formats
