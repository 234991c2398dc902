#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// An effect file ("5.0V"): the projectile descriptors that the shooting mode reads, and the
// effect slots that the effect system starts by id. No animation records, sound emitters,
// paths or node groups.
class EffectFileBuilder {
public:
    struct Descriptor {
        std::string name;  // its first four characters are the key
        std::int32_t spawnSlot = 0;
        std::int32_t trailSlot = 0;
        std::int32_t impactSlot = 0;
        float growTime = 0.0f;
        float life = 0.0f;  // ticks before the projectile moves
        std::array<float, 3> growth{};
    };
    // A particle slot throwing sprites in a random direction.
    struct Slot {
        std::int32_t id = 0;
        std::string name;  // up to eight characters
        float life = 10.0f;
    };

    EffectFileBuilder& descriptor(Descriptor d) {
        descriptors_.push_back(std::move(d));
        return *this;
    }
    EffectFileBuilder& slot(Slot s) {
        slots_.push_back(std::move(s));
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.text("5.0V").u8(static_cast<std::uint8_t>(descriptors_.size())).zeros(3);
        for (const Descriptor& d : descriptors_) {
            const std::size_t at = w.size();
            std::uint32_t key = 0;
            for (std::size_t i = 0; i < 4 && i < d.name.size(); ++i) {
                key |= static_cast<std::uint32_t>(static_cast<unsigned char>(d.name[i])) << (8 * i);
            }
            w.i32(d.spawnSlot).i32(d.trailSlot).i32(d.impactSlot).u32(key).zeros(4);
            w.f32(d.growTime).f32(d.life).f32(d.growth[0]).f32(d.growth[1]).f32(d.growth[2]);
            w.padTo(at + 40);
        }
        w.u8(0).zeros(3);  // no animation records
        w.u8(static_cast<std::uint8_t>(slots_.size())).zeros(3);
        for (const Slot& s : slots_) {
            const std::size_t at = w.size();
            w.i32(s.id).i32(-1).i32(-1).u32(0x40);  // no sound, no sprite, random direction
            w.f32(0.0f).f32(-1.0f).f32(0.0f);
            w.f32(0.0f).f32(s.life).f32(0.0f).f32(0.0f);  // gravity, life, sound and emission delays
            w.u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).f32(1.0f).f32(2.0f).f32(0.0f).i16(0).fixed(s.name, 8).u8(0);
            w.padTo(at + 80);
        }
        w.u8(0).zeros(3);  // no sound emitters
        w.u8(0).zeros(3);  // no paths
        w.u8(0).zeros(3);  // no node groups
        return w.take();
    }

private:
    std::vector<Descriptor> descriptors_;
    std::vector<Slot> slots_;
};

}  // namespace velmora::testkit
