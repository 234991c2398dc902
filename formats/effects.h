#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// One 40-byte effect descriptor: the effects a projectile of this kind starts.
struct EffectDescriptor {
    std::int32_t spawnSlot = 0;   // slot started when the projectile is fired (0 = none)
    std::int32_t trailSlot = 0;   // slot emitted along the flight (0 = none)
    std::int32_t impactSlot = 0;  // slot started at impact (0 = none)
    // Four characters, the first in the low byte; a shorter name leaves the high bytes 0.
    std::uint32_t key = 0;
    float growTime = 0.0f;     // ticks during which the projectile's scale grows
    float launchDelay = 0.0f;  // ticks before the projectile moves (the projectile's life)
    std::array<float, 3> growth{};  // x, y, z scale growth per tick while growTime lasts
};

struct EffectFile {
    std::vector<EffectDescriptor> descriptors;
};

// 44-byte animation record: the sound effects of one animated object.
struct SfxAnimRecord {
    std::int32_t id = 0;
    std::int16_t animationId = 0;  // the record's bytes 4-5
    std::uint32_t flags = 0;
    std::int32_t effectA = 0;
    float startA = 0.0f;
    float endA = 0.0f;
    std::int32_t nodeA = 0;
    std::int32_t effectB = 0;
    float startB = 0.0f;
    float endB = 0.0f;
    std::int32_t nodeB = 0;
};

// The 79 used bytes of a slot record.
struct SfxSlot {
    std::int32_t id = 0;
    std::int32_t soundId = 0;
    std::int32_t spriteType = 0;
    std::uint32_t flags = 0;  // 0x40: the direction is randomised around `direction`
    std::array<float, 3> direction{};
    float gravity = 0.0f;
    float life = 0.0f;
    float soundDelay = 0.0f;  // the emitter's first starting value
    float emitDelay = 0.0f;   // the emitter's second starting value
    std::uint32_t word44 = 0;
    std::uint32_t startColour = 0;
    std::uint32_t endColour = 0;
    float size = 0.0f;
    float coneAngle = 0.0f;
    float spin = 0.0f;
    std::int16_t count = 0;
    std::string name;  // as stored (Windows-1252), up to the first NUL, at most 8 bytes
    std::uint8_t lastByte = 0;
};

struct SfxPath {
    std::uint32_t id = 0;
    std::string name;  // as stored, up to the first NUL, at most 4 bytes
    std::int32_t startMode = 0;
    std::int32_t owner = 0;
    std::int32_t groupId = 0;
    std::int32_t parentKind = 0;
    std::int32_t parentId = 0;
    std::int32_t effect = 0;
    float wait = 0.0f;
    float time = 0.0f;
    std::int32_t passes = 0;
    std::int32_t pass = 0;
    std::uint32_t flags = 0;
};

struct SfxNode {
    std::int32_t index = 0;
    std::int32_t effect = 0;
    std::array<float, 3> position{};
    float length = 0.0f;
    std::int32_t parentKind = 0;
    std::int32_t parentId = 0;
};

struct SfxNodeGroup {
    std::uint32_t id = 0;
    std::string name;  // as stored, up to the first NUL, at most 4 bytes
    float value = 0.0f;
    std::vector<SfxNode> nodes;
};

struct SceneEffects {
    struct SoundEmitterEntry {
        std::int32_t slotId = 0;
        std::int32_t objectCode = 0;
        float duration = 0.0f;
        float interval = 0.0f;
    };

    std::vector<SfxAnimRecord> animRecords;
    std::vector<SfxSlot> slots;
    SfxSlot defaultSlot;
    // The 80 bytes from the emitter table's start, zero-filled past the end of the file;
    // defaultSlotSize of them came from the file.
    std::array<std::uint8_t, 80> defaultSlotBytes{};
    std::size_t defaultSlotSize = 0;
    std::vector<SoundEmitterEntry> emitters;
    std::vector<SfxPath> paths;
    std::vector<SfxNodeGroup> nodeGroups;
};

// Only the descriptor table of an effect file.
Result<EffectFile> parseEffectFile(std::span<const std::uint8_t> bytes);

// Everything after the descriptor table.
Result<SceneEffects> parseSceneEffects(std::span<const std::uint8_t> bytes);

// One slot record from its first 79 bytes. Bytes the span does not hold read as 0, so a
// short record never reads past its end.
SfxSlot parseSfxSlot(std::span<const std::uint8_t> bytes);

}  // namespace velmora::formats
