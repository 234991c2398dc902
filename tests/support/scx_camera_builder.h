/*
 * Serializes camera records into one buffer. It starts with a 36-byte header whose first five
 * words are the version and the counts of states, keys, takes and editings. Fixed-size records for
 * each kind follow in that order. The id lists of all takes come after the take records, and those
 * of all editings come after the editing records.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// Builds the camera file of a scene script (version 3): states, keys, takes with their key
// lists, editings with their take lists. Everything refers to other records by id.
class ScxCameraBuilder {
public:
    struct State {
        std::uint32_t id = 0;
        std::array<float, 8> values{};
    };
    struct Key {
        std::uint32_t id = 0;
        std::uint32_t state = 0;  // a state id
        float time = 0.0f;
    };
    struct Take {
        std::uint32_t id = 0;
        std::vector<std::uint32_t> keys;  // key ids
    };
    struct Editing {
        std::uint8_t id = 0;
        std::vector<std::uint32_t> takes;  // take ids
        std::uint32_t duration = 0;
        std::uint16_t objectId = 0;
    };

    ScxCameraBuilder& version(std::uint32_t v) {
        version_ = v;
        return *this;
    }
    ScxCameraBuilder& state(State s) {
        states_.push_back(s);
        return *this;
    }
    ScxCameraBuilder& key(Key k) {
        keys_.push_back(k);
        return *this;
    }
    ScxCameraBuilder& take(Take t) {
        takes_.push_back(std::move(t));
        return *this;
    }
    ScxCameraBuilder& editing(Editing e) {
        editings_.push_back(std::move(e));
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        // The header words are patched in after zeroing; bytes 20 to 35 stay zero.
        w.zeros(36);
        w.patchU32(0, version_).patchU32(4, static_cast<std::uint32_t>(states_.size()));
        w.patchU32(8, static_cast<std::uint32_t>(keys_.size())).patchU32(12, static_cast<std::uint32_t>(takes_.size()));
        w.patchU32(16, static_cast<std::uint32_t>(editings_.size()));
        for (const State& s : states_) {
            // Each state record is 52 bytes: the id, 12 zeros, eight floats and 4 zeros.
            w.u32(s.id).zeros(12);
            for (float v : s.values) w.f32(v);
            w.zeros(4);
        }
        // Each key record is 28 bytes.
        for (const Key& k : keys_) w.u32(k.id).u32(k.state).f32(k.time).zeros(16);
        // Each take record is 24 bytes, with its key count as 16 bits at byte 14.
        for (const Take& t : takes_) w.u32(t.id).zeros(10).u16(static_cast<std::uint16_t>(t.keys.size())).zeros(8);
        for (const Take& t : takes_) {
            for (std::uint32_t k : t.keys) w.u32(k);
        }
        for (const Editing& e : editings_) {
            // Each editing record is 32 bytes, with its take count at byte 12.
            w.u8(e.id).zeros(11).u16(static_cast<std::uint16_t>(e.takes.size())).zeros(10);
            w.u32(e.duration).u16(e.objectId).zeros(2);
        }
        for (const Editing& e : editings_) {
            for (std::uint32_t t : e.takes) w.u32(t);
        }
        return w.take();
    }

private:
    std::uint32_t version_ = 3;
    std::vector<State> states_;
    std::vector<Key> keys_;
    std::vector<Take> takes_;
    std::vector<Editing> editings_;
};

}  // namespace velmora::testkit
