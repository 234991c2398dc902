#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/ctl.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// Builds a CTL move graph ("CE70"): header, table records, move records, then the
// sections in file order. Which sections a move occupies follows from its flags, exactly
// as the reader decides it, so a move only needs the fields its flags call for.
class CtlBuilder {
public:
    struct Voice {
        std::array<std::uint32_t, 4> words{};
        std::uint32_t param = 0;
        std::uint16_t spriteId = 0;
        std::int16_t arg = 0;
        std::uint8_t nodeKind = 0;
        std::uint8_t mode = 0;
        std::uint32_t tail = 0;
    };
    struct Move {
        std::uint32_t id = 0;
        std::uint32_t inputKey = 0;
        std::uint32_t flags = 0;  // 0x0002 / 0x8000: no name, no bank
        std::uint32_t param2 = 0;
        float windowStart = 0.0f;
        float windowEnd = 0.0f;
        float param3 = 0.0f;
        std::array<float, 3> throwOffset{};
        std::uint32_t link = 0;  // a move id, 0 for none
        std::uint32_t duelWord = 0;
        std::int32_t damage = 0;
        std::uint32_t attackFlags = 0;
        std::array<std::int32_t, 2> reactionIds{-1, -1};
        float hitWindowStart = 0.0f;
        float hitWindowEnd = 0.0f;
        std::uint16_t hitFlags = 0;
        std::uint16_t strikingParts = 0;
        std::array<std::uint16_t, 5> moveWords{};  // bit 0x08 of word 0 announces voices

        std::string name;                     // for named moves
        std::vector<std::uint32_t> children;  // move ids of the same table
        std::vector<std::uint32_t> parents;
        std::array<float, 5> rotationBlock{};     // start, end, x, y, z (flags 0x40 or 0x100)
        std::array<float, 5> translationBlock{};  // start, end, x, y, z (flags 0x80 or 0x200)
        std::string script;                       // flag 0x10
        std::array<std::uint32_t, 10> extra{};    // flag 0x02000000
        std::vector<Voice> voices;
        // The bank of a named move; empty: a bank with no tracks. Only the first move of
        // each name (letter case aside) writes its bank.
        std::vector<std::uint8_t> bank;
    };
    struct Table {
        std::uint32_t id = 0;
        std::uint32_t flags = 0;  // bit 0: the graph's first table
        std::string name;
        std::vector<Move> moves;
    };
    struct Item {
        std::uint32_t code = 0;
        std::uint32_t argument = 0;
        std::vector<std::uint32_t> actions;
    };
    struct Group {
        std::uint32_t value = 0;
        std::vector<Item> items;
    };
    struct Profile {
        std::uint32_t id = 0;
        std::array<std::uint16_t, 4> values{};
        std::array<Group, 12> groups{};
    };

    static constexpr std::size_t kHeaderBytes = 88;
    static constexpr std::size_t kTableBytes = 32;
    static constexpr std::size_t kMoveBytes = 88;

    static bool named(const Move& m) { return (m.flags & 0x8002u) == 0; }

    CtlBuilder& headerWord(std::uint32_t word) {
        headerWord_ = word;
        return *this;
    }
    CtlBuilder& table(Table t) {
        tables_.push_back(std::move(t));
        return *this;
    }
    CtlBuilder& profile(Profile p) {
        profiles_.push_back(std::move(p));
        return *this;
    }
    // Bytes after the last section (the reader ignores them).
    CtlBuilder& trailer(std::vector<std::uint8_t> bytes) {
        trailer_ = std::move(bytes);
        return *this;
    }

    // File offset of the first move record.
    std::size_t movesAt() const { return kHeaderBytes + kTableBytes * tables_.size(); }

    // A named move with a bank of `frames` frames (tracks `trackIds`, see framesBank), the
    // usual building block of a walkable graph. `flags` may add kCtlMoveStart (0x20) and
    // the walker's bits; children are ids of moves of the same table.
    static Move namedMove(std::uint32_t id, std::string name, std::uint32_t frames, std::uint32_t flags = 0,
                          std::vector<std::uint32_t> children = {}, const std::vector<std::uint32_t>& trackIds = {0}) {
        Move m;
        m.id = id;
        m.flags = flags;
        m.name = std::move(name);
        m.children = std::move(children);
        m.bank = framesBank(frames, trackIds).build();
        return m;
    }
    // A move without name and bank (flag 0x0002), e.g. a link move that names `link`.
    static Move unnamedMove(std::uint32_t id, std::uint32_t flags = 0, std::uint32_t link = 0) {
        Move m;
        m.id = id;
        m.flags = flags | 0x0002u;
        m.link = link;
        return m;
    }
    // A table whose first move is its start move; the first table added with `first`
    // becomes the graph's first table (flag bit 0).
    CtlBuilder& simpleTable(std::uint32_t id, std::vector<Move> moves, bool first = false) {
        if (!moves.empty()) moves.front().flags |= formats::kCtlMoveStart;
        return table(Table{id, first ? 1u : 0u, "T" + std::to_string(id), std::move(moves)});
    }

    // The graph as the reader returns it (the built bytes parsed back). A graph that does
    // not parse is a mistake of the test: value() then throws and the test fails.
    formats::CtlFile parsed() const { return formats::parseCtl(build()).value(); }
    std::shared_ptr<const formats::CtlFile> shared() const {
        return std::make_shared<const formats::CtlFile>(parsed());
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.text("CE70").u32(headerWord_).zeros(4).u32(static_cast<std::uint32_t>(tables_.size()));
        w.zeros(60).u32(static_cast<std::uint32_t>(profiles_.size())).zeros(8);
        for (const Table& t : tables_) {
            w.u32(t.id).u32(static_cast<std::uint32_t>(t.moves.size())).u32(t.flags).zeros(8).fixed(t.name, 12);
        }
        forEach([&](const Move& m) {
            w.u32(m.id).u32(m.inputKey).u32(m.flags).u32(m.param2);
            w.f32(m.windowStart).f32(m.windowEnd).f32(m.param3);
            w.f32(m.throwOffset[0]).f32(m.throwOffset[1]).f32(m.throwOffset[2]);
            w.u32(m.link).u32(m.duelWord).i32(m.damage).u32(m.attackFlags);
            w.i32(m.reactionIds[0]).i32(m.reactionIds[1]).f32(m.hitWindowStart).f32(m.hitWindowEnd);
            w.u16(m.hitFlags).u16(m.strikingParts);
            for (std::uint16_t word : m.moveWords) w.u16(word);
            w.u8(static_cast<std::uint8_t>(m.parents.size())).u8(static_cast<std::uint8_t>(m.children.size()));
        });
        forEach([&](const Move& m) {
            if (named(m)) w.fixed(m.name, 12);
        });
        forEach([&](const Move& m) {
            for (std::uint32_t id : m.children) w.u32(id);
        });
        forEach([&](const Move& m) {
            for (std::uint32_t id : m.parents) w.u32(id);
        });
        forEach([&](const Move& m) {
            if (m.flags & 0x140u) {
                for (float v : m.rotationBlock) w.f32(v);
                w.zeros(4);
            }
        });
        forEach([&](const Move& m) {
            if (m.flags & 0x280u) {
                for (float v : m.translationBlock) w.f32(v);
            }
        });
        forEach([&](const Move& m) {
            if (m.flags & 0x10u) w.fixed(m.script, 12);
        });
        forEach([&](const Move& m) {
            if (m.flags & 0x02000000u) {
                for (std::uint32_t v : m.extra) w.u32(v);
            }
        });
        for (const Profile& p : profiles_) {
            w.u32(p.id);
            for (std::uint16_t v : p.values) w.u16(v);
            for (const Group& g : p.groups) w.u32(g.value).u32(static_cast<std::uint32_t>(g.items.size())).zeros(4);
        }
        for (const Profile& p : profiles_) {
            for (const Group& g : p.groups) {
                for (const Item& item : g.items) {
                    w.u32(item.code).u32(static_cast<std::uint32_t>(item.actions.size())).zeros(4).u32(item.argument);
                }
            }
        }
        for (const Profile& p : profiles_) {
            for (const Group& g : p.groups) {
                for (const Item& item : g.items) {
                    for (std::uint32_t a : item.actions) w.u32(a);
                }
            }
        }
        forEach([&](const Move& m) {
            if (m.moveWords[0] & 0x08u) {
                w.u32(static_cast<std::uint32_t>(m.voices.size())).zeros(4);
                for (const Voice& v : m.voices) {
                    for (std::uint32_t word : v.words) w.u32(word);
                    w.u32(v.param).u16(v.spriteId).i16(v.arg).u8(v.nodeKind).u8(v.mode).zeros(2).u32(v.tail);
                }
            }
        });
        std::set<std::string> seen;
        forEach([&](const Move& m) {
            if (!named(m)) return;
            std::string key = m.name.substr(0, 12);
            key = key.substr(0, key.find('\0'));
            for (char& c : key) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            if (!seen.insert(key).second) return;
            const std::vector<std::uint8_t> bank = m.bank.empty() ? emptyAnimBank() : m.bank;
            w.u32(static_cast<std::uint32_t>(bank.size())).bytes(bank);
        });
        w.bytes(trailer_);
        return w.take();
    }

private:
    template <typename Fn>
    void forEach(Fn&& fn) const {
        for (const Table& t : tables_) {
            for (const Move& m : t.moves) fn(m);
        }
    }

    std::uint32_t headerWord_ = 0;
    std::vector<Table> tables_;
    std::vector<Profile> profiles_;
    std::vector<std::uint8_t> trailer_;
};

}  // namespace velmora::testkit
