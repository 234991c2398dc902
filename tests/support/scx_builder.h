/*
 * Assembles an SCX scene script in two ByteWriter buffers. Each table method appends its tag,
 * count and fixed entries to the payload and its data blocks to a separate trailing buffer.
 * Because the buffers grow independently, the order of calls fixes both the order of tags and the
 * order of trailing blocks. build copies the payload and adds the end tag unless withoutEndTag was
 * called. It then writes the header (magic, version, a zero word, payload size) followed by the
 * payload and the trailing bytes. Every setter returns *this for chaining.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/scx_camera_builder.h"

namespace velmora::testkit {

// Builds an SCX scene script: the 16-byte header, the payload's tagged blocks in the order
// they are added, the end tag (unless left out), then the trailing data blocks in the
// order the payload's tables call for them.
class ScxBuilder {
public:
    // Written by command() as six 32-bit words, 24 bytes per command.
    struct Command {
        std::uint32_t opcode = 0;
        std::uint32_t extra = 0;
        std::uint32_t parameterIndex = 0;
        std::int32_t next = -1;
        std::int32_t limit = -1;
        std::int32_t count = 0;
    };
    // Written in two passes by objectTable: a fixed 100-byte entry, and later a variable part
    // holding parent, steps, commands and name lists.
    struct Object {
        std::string name;
        std::int16_t id = 0;
        std::uint16_t state = 0;
        std::uint32_t step = 0;
        std::int32_t repeatCount = 0;
        std::uint32_t repeatsDone = 0;
        float elapsed = 0.0f;
        std::uint8_t flags = 0;
        std::uint8_t turn = 0;
        std::optional<std::string> parent;
        std::vector<Command> steps;
        std::vector<Command> commands;
        std::vector<std::string> objectNames;
        std::vector<std::string> scriptObjectNames;
    };
    struct PathKey {
        std::uint32_t time = 0;
        std::array<float, 3> position{};
        // The default has its first component at 1 and the rest at 0.
        std::array<float, 4> rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Path {
        std::string name;
        std::uint32_t value = 0;
        std::vector<PathKey> keys;
    };
    struct Named {
        std::string name;
        // The path and anim tables write it as 32 bits. The wav and sprite tables truncate it to
        // 16 bits.
        std::uint32_t id = 0;  // the value, id or sound id of the entry
    };

    static constexpr std::uint32_t kMagic = 0x00DEAD00;
    static constexpr std::uint32_t kEndTag = 0xDEADFFFF;

    // A 3DP table: one entry per path set, each set written as one 3DP block.
    ScxBuilder& pathTable(std::vector<Named> entries, const std::vector<std::vector<Path>>& sets) {
        // Each entry is 32 bytes: a 24-byte name, 4 zero bytes and the id. The entry count is not
        // tied to the number of sets.
        payload_.u32(0xDEAD0000).u32(static_cast<std::uint32_t>(entries.size()));
        for (const Named& e : entries) payload_.fixed(e.name, 24).zeros(4).u32(e.id);
        for (const auto& set : sets) block(pathBlockData(set));
        return *this;
    }
    // Layout: path count, then per path a 20-byte name, the value, the key count and 32 bytes per
    // key. One path with two keys gives 4 + 28 + 64 = 96 bytes.
    static std::vector<std::uint8_t> pathBlockData(const std::vector<Path>& set) {
        ByteWriter w;
        w.u32(static_cast<std::uint32_t>(set.size()));
        for (const Path& p : set) {
            w.fixed(p.name, 20).u32(p.value).u32(static_cast<std::uint32_t>(p.keys.size()));
            for (const PathKey& k : p.keys) {
                w.u32(k.time);
                for (float v : k.position) w.f32(v);
                for (float v : k.rotation) w.f32(v);
            }
        }
        return w.take();
    }
    // A 3DA table: one entry per bank (AnimBankBuilder bytes), each written as a 3DA block.
    ScxBuilder& animTable(std::vector<Named> entries, const std::vector<std::vector<std::uint8_t>>& banks) {
        payload_.u32(0xDEAD0001).u32(static_cast<std::uint32_t>(entries.size()));
        // Entries are 36 bytes: a 24-byte name, 8 zero bytes, then the id.
        for (const Named& e : entries) payload_.fixed(e.name, 24).zeros(8).u32(e.id);
        for (const auto& bank : banks) block(bank);
        return *this;
    }
    ScxBuilder& objectTable(const std::vector<Object>& objects, const std::vector<std::uint32_t>& parameters) {
        payload_.u32(0xDEAD0002).u32(static_cast<std::uint32_t>(objects.size()));
        for (const Object& o : objects) {
            // The fixed entry is 100 bytes. Its step and command counts come from the vectors, so
            // they always match what the second pass writes.
            payload_.zeros(4).fixed(o.name, 20).zeros(2).i16(o.id).zeros(2).u16(o.state);
            payload_.u32(static_cast<std::uint32_t>(o.steps.size())).u32(o.step).zeros(4);
            payload_.u32(static_cast<std::uint32_t>(o.commands.size())).zeros(4);
            payload_.i32(o.repeatCount).u32(o.repeatsDone).zeros(28).f32(o.elapsed).u8(o.flags).u8(o.turn).zeros(6);
        }
        // One parameter array follows all the fixed entries.
        payload_.u32(static_cast<std::uint32_t>(parameters.size()));
        for (std::uint32_t p : parameters) payload_.u32(p);
        // The variable parts follow in the same object order: a parent flag byte (plus a 21-byte
        // name when set), then 24 bytes per step and per command. Then come the two name lists,
        // each written as a count, 8 zero bytes per name and 21 bytes per name. Two names give 4 +
        // 16 + 42 = 62 bytes.
        for (const Object& o : objects) {
            if (o.parent) {
                payload_.u8(1).fixed(*o.parent, 21);
            } else {
                payload_.u8(0);
            }
            for (const Command& c : o.steps) command(c);
            for (const Command& c : o.commands) command(c);
            for (const auto* list : {&o.objectNames, &o.scriptObjectNames}) {
                payload_.u32(static_cast<std::uint32_t>(list->size())).zeros(8 * list->size());
                for (const std::string& n : *list) payload_.fixed(n, 21);
            }
        }
        return *this;
    }
    // A WAV table: one entry per sound, each sound's bytes written as a WAV block.
    ScxBuilder& wavTable(std::vector<Named> entries, const std::vector<std::vector<std::uint8_t>>& sounds) {
        payload_.u32(0xDEAD0003).u32(static_cast<std::uint32_t>(entries.size()));
        // Entries are 26 bytes: a 22-byte name, 2 zero bytes and a 16-bit id.
        for (const Named& e : entries) payload_.fixed(e.name, 22).zeros(2).u16(static_cast<std::uint16_t>(e.id));
        for (const auto& sound : sounds) block(sound);
        return *this;
    }
    // A sprite table: one entry per sprite; each block holds a model's bytes and more bytes.
    ScxBuilder& spriteTable(std::vector<Named> entries,
                            const std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>>& sprites) {
        payload_.u32(0xDEAD0004).u32(static_cast<std::uint32_t>(entries.size()));
        // Entries are 36 bytes: a 23-byte name, 9 zeros, a 16-bit id and 2 zeros.
        for (const Named& e : entries) payload_.fixed(e.name, 23).zeros(9).u16(static_cast<std::uint16_t>(e.id)).zeros(2);
        for (const auto& [model, rest] : sprites) {
            // Unlike block(), a sprite block carries two sizes, one for the model and one for the
            // rest.
            trailing_.u32(0).u32(static_cast<std::uint32_t>(model.size())).u32(static_cast<std::uint32_t>(rest.size()));
            trailing_.bytes(model).bytes(rest);
        }
        return *this;
    }
    ScxBuilder& modelTable(const std::vector<std::string>& names) {
        payload_.u32(0xDEAD0005).u32(static_cast<std::uint32_t>(names.size()));
        // Writes 28-byte entries and no trailing blocks.
        for (const std::string& n : names) payload_.fixed(n, 24).zeros(4);
        return *this;
    }
    ScxBuilder& nodeTable(std::uint32_t count) {
        // Each node is 792 zero bytes. The product is computed in std::size_t.
        payload_.u32(0xDEAD0006).u32(count).zeros(792 * std::size_t{count});
        return *this;
    }
    ScxBuilder& messageNames(const std::vector<std::string>& names) {
        payload_.u32(0xDEAD0007).u32(static_cast<std::uint32_t>(names.size()));
        for (const std::string& n : names) payload_.fixed(n, 32);
        return *this;
    }
    // A camera tag and its block (ScxCameraBuilder bytes).
    ScxBuilder& camera(const std::vector<std::uint8_t>& file) {
        // Only the tag goes into the payload; the camera file itself goes to the trailing buffer.
        payload_.u32(0xDEAD000A);
        block(file);
        return *this;
    }
    // A bare tag (0xDEAD0008, unknown tags, an early end tag...).
    ScxBuilder& tag(std::uint32_t value) {
        // Writes a raw word, so a test can place unknown tags or an end tag early.
        payload_.u32(value);
        return *this;
    }
    ScxBuilder& payloadBytes(const std::vector<std::uint8_t>& bytes) {
        payload_.bytes(bytes);
        return *this;
    }
    // A trailing block of the common layout: an unread word, the size, the data.
    ScxBuilder& block(const std::vector<std::uint8_t>& data) {
        // An 8-byte header (a zero word and the size) comes before the data.
        trailing_.u32(0).u32(static_cast<std::uint32_t>(data.size())).bytes(data);
        return *this;
    }
    ScxBuilder& trailingBytes(const std::vector<std::uint8_t>& bytes) {
        trailing_.bytes(bytes);
        return *this;
    }
    ScxBuilder& withoutEndTag() {
        endTag_ = false;
        return *this;
    }
    ScxBuilder& version(std::uint32_t v) {
        version_ = v;
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        // Works on a copy, so build leaves the builder unchanged and can be called repeatedly.
        ByteWriter payload = payload_;
        if (endTag_) payload.u32(kEndTag);
        ByteWriter w;
        w.u32(kMagic).u32(version_).u32(0).u32(static_cast<std::uint32_t>(payload.size()));
        w.bytes(payload.data()).bytes(trailing_.data());
        return w.take();
    }

private:
    void command(const Command& c) {
        payload_.u32(c.opcode).u32(c.extra).u32(c.parameterIndex).i32(c.next).i32(c.limit).i32(c.count);
    }

    ByteWriter payload_;
    ByteWriter trailing_;
    bool endTag_ = true;
    // The default header version is 5; version() replaces it.
    std::uint32_t version_ = 5;
};

}  // namespace velmora::testkit
