#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::testkit {

// A minimal TrueType font: the seven tables a rasteriser needs (cmap format 4, glyf, head,
// hhea, hmtx, loca in long offsets, maxp), 1000 units per em, glyph 0 an empty .notdef.
// Glyphs are filled rectangles (one contour of four on-curve points) or empty glyphs
// without outline (a space); each maps one Unicode character.
//
// Two departures from that shape, for the reader's refusals: a rectangle whose header states
// another box than its points span (statedBox), and a CFF-flavoured font (cffOutlines) whose
// outlines would live in a "CFF " table or, for cffOutlines("CFF2"), a variable font's
// "CFF2" table, with no glyf or loca.
class TrueTypeBuilder {
public:
    TrueTypeBuilder& square(std::uint16_t unicode, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
        glyphs_.push_back({unicode, Box{x0, y0, x1, y1}, std::nullopt});
        return *this;
    }
    TrueTypeBuilder& empty(std::uint16_t unicode) {
        glyphs_.push_back({unicode, std::nullopt, std::nullopt});
        return *this;
    }
    // The box the last rectangle's header states, whatever its points span.
    TrueTypeBuilder& statedBox(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
        glyphs_.back().stated = Box{x0, y0, x1, y1};
        return *this;
    }
    TrueTypeBuilder& cffOutlines(std::string_view tag = "CFF ") {
        cff_ = tag;
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        const auto glyphCount = static_cast<std::uint16_t>(glyphs_.size() + 1);
        // glyf and loca: glyph 0 empty, then the glyphs in the order given.
        Be glyf, loca;
        loca.u32(0).u32(0);
        for (const Glyph& g : glyphs_) {
            if (g.box) {
                const Box& b = *g.box;
                const Box& stated = g.stated.value_or(b);
                glyf.i16(1).i16(stated.x0).i16(stated.y0).i16(stated.x1).i16(stated.y1);
                glyf.u16(3).u16(0);                                   // one contour of 4 points, no instructions
                for (int i = 0; i < 4; ++i) glyf.u8(1);               // on the curve, 16-bit deltas
                glyf.i16(b.x0).i16(0).i16(b.x1 - b.x0).i16(0);          // x: (x0,y0) (x0,y1) (x1,y1) (x1,y0)
                glyf.i16(b.y0).i16(b.y1 - b.y0).i16(0).i16(b.y0 - b.y1);
                glyf.pad4();
            }
            loca.u32(static_cast<std::uint32_t>(glyf.size()));
        }
        Be head;
        head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(1000);
        head.u32(0).u32(0).u32(0).u32(0);                             // created, modified
        head.i16(0).i16(0).i16(1000).i16(1000).u16(0).u16(8).i16(2);
        head.i16(1).i16(0);                                          // long loca offsets
        Be hhea;
        hhea.u32(0x00010000).i16(800).i16(-200).i16(0).u16(1000).i16(0).i16(0).i16(1000);
        hhea.i16(1).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).u16(glyphCount);
        Be hmtx;
        for (std::uint16_t i = 0; i < glyphCount; ++i) hmtx.u16(1000).i16(0);
        Be maxp;
        maxp.u32(0x00005000).u16(glyphCount);
        const Be cmap = characterMap();
        // A CFF header, a name INDEX of one name, a top DICT INDEX of one empty dictionary,
        // then empty string and subroutine INDEXes: the table's frame without charstrings.
        // A CFF2 table: its header (version 2.0, 5 bytes, an empty top DICT) and an empty
        // global subroutine INDEX, whose count is 32-bit there.
        Be cffTable;
        if (cff_ == "CFF2") {
            cffTable.u8(2).u8(0).u8(5).u16(0);
            cffTable.u32(0);
        } else {
            cffTable.u8(1).u8(0).u8(4).u8(1);
            cffTable.u16(1).u8(1).u8(1).u8(6).raw({'R', 'u', 'n', 'e', 's'});
            cffTable.u16(1).u8(1).u8(1).u8(1);
            cffTable.u16(0).u16(0);
        }

        std::vector<std::pair<std::string_view, const Be*>> tables = {
            {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
            {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}};
        if (!cff_.empty()) {
            std::erase_if(tables, [](const auto& t) { return t.first == "glyf" || t.first == "loca"; });
            tables.insert(tables.begin(), {cff_, &cffTable});
        }
        Be file;
        const auto count = static_cast<std::uint16_t>(tables.size());
        file.u32(!cff_.empty() ? 0x4F54544Fu : 0x00010000u).u16(count).u16(64).u16(2).u16(static_cast<std::uint16_t>(count * 16 - 64));
        std::uint32_t offset = 12 + 16u * count;
        for (const auto& [tag, table] : tables) {
            for (char c : tag) file.u8(static_cast<std::uint8_t>(c));
            file.u32(checksum(table->bytes)).u32(offset).u32(static_cast<std::uint32_t>(table->size()));
            offset += (static_cast<std::uint32_t>(table->size()) + 3) & ~3u;
        }
        for (const auto& entry : tables) {
            file.raw(entry.second->bytes);
            file.pad4();
        }
        return file.bytes;
    }

    // The offset and length of a table in a built font (tests damage tables through it).
    static std::pair<std::uint32_t, std::uint32_t> table(const std::vector<std::uint8_t>& font, std::string_view tag) {
        const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(font[at] << 8 | font[at + 1]); };
        const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
        for (std::size_t i = 0; i < u16(4); ++i) {
            const std::size_t rec = 12 + 16 * i;
            if (std::equal(tag.begin(), tag.end(), font.begin() + static_cast<std::ptrdiff_t>(rec))) {
                return {u32(rec + 8), u32(rec + 12)};
            }
        }
        return {0, 0};
    }

private:
    struct Box {
        std::int16_t x0, y0, x1, y1;
    };
    struct Glyph {
        std::uint16_t unicode;
        std::optional<Box> box;
        std::optional<Box> stated;
    };
    struct Be {
        std::vector<std::uint8_t> bytes;
        Be& u8(std::uint8_t v) { bytes.push_back(v); return *this; }
        Be& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }
        Be& i16(int v) { return u16(static_cast<std::uint16_t>(v)); }
        Be& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v)); }
        Be& raw(const std::vector<std::uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
        Be& pad4() { while (bytes.size() % 4) bytes.push_back(0); return *this; }
        std::size_t size() const { return bytes.size(); }
    };

    static std::uint32_t checksum(std::vector<std::uint8_t> b) {
        while (b.size() % 4) b.push_back(0);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < b.size(); i += 4) {
            sum += static_cast<std::uint32_t>(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]);
        }
        return sum;
    }

    // Format 4, one segment per character plus the closing 0xFFFF segment.
    Be characterMap() const {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> map;  // (unicode, glyph)
        for (std::size_t i = 0; i < glyphs_.size(); ++i) {
            map.emplace_back(glyphs_[i].unicode, static_cast<std::uint16_t>(i + 1));
        }
        std::sort(map.begin(), map.end());
        const auto segments = static_cast<std::uint16_t>(map.size() + 1);
        std::uint16_t selector = 0;
        while ((2u << selector) <= segments) ++selector;
        const auto range = static_cast<std::uint16_t>(1u << selector);
        Be sub;
        sub.u16(4).u16(static_cast<std::uint16_t>(16 + 8 * segments)).u16(0);
        sub.u16(static_cast<std::uint16_t>(2 * segments)).u16(static_cast<std::uint16_t>(2 * range)).u16(selector);
        sub.u16(static_cast<std::uint16_t>(2 * (segments - range)));
        for (const auto& m : map) sub.u16(m.first);
        sub.u16(0xFFFF).u16(0);
        for (const auto& m : map) sub.u16(m.first);
        sub.u16(0xFFFF);
        for (const auto& m : map) sub.u16(static_cast<std::uint16_t>(m.second - m.first));
        sub.u16(1);
        for (std::size_t i = 0; i < segments; ++i) sub.u16(0);
        Be cmap;
        cmap.u16(0).u16(1).u16(3).u16(1).u32(12).raw(sub.bytes);
        return cmap;
    }

    std::vector<Glyph> glyphs_;
    std::string_view cff_;  // the outline table's tag; empty for TrueType outlines
};

}  // namespace velmora::testkit
