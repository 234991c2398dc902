#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/anim_bank.h"

namespace velmora::formats {

struct AniAnimation {
    std::uint32_t kind = 0;
    std::uint32_t id = 0;
    bool hasBank = false;
    AnimBank bank;  // empty when hasBank is false
    std::array<float, 2> floatValues{};
    std::array<std::uint16_t, 2> shortValues{};
    std::string name;

    // The two footstep events: event i sounds at |stepTime(i)| (a negative time marks a
    // loud step) with sound id stepSound(i), -1 for none.
    float stepTime(int i) const { return floatValues[i & 1]; }
    std::int16_t stepSound(int i) const { return static_cast<std::int16_t>(shortValues[i & 1]); }
};

struct AniClass {
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    std::array<std::uint16_t, 3> params{};
    std::vector<AniAnimation> animations;

    // Bit 0 of the class value: the class's animations aim the upper body while moving.
    bool aimsWhileMoving() const { return (value & 1u) != 0; }
    // The first parameter: ticks between shots without a weapon record, behaviour times.
    std::uint16_t timing() const { return params[0]; }

    const AniAnimation* findById(std::uint32_t id) const;
    std::vector<const AniAnimation*> findByKind(std::uint32_t kind) const;
};

struct AniFile {
    std::vector<AniClass> classes;

    const AniClass* findClass(std::uint32_t id) const;
};

Result<AniFile> parseAni(std::span<const std::uint8_t> data);

namespace detail {
// parseAni building at most `budget` bytes of animations and keys (parseAni's is
// kDecodeBudgetBytes).
Result<AniFile> parseAniWithBudget(std::span<const std::uint8_t> data, std::uint64_t budget);
}  // namespace detail

}  // namespace velmora::formats
