#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// The sections of scenario data in the state block, in storage order.
enum class ScenarioSection : int {
    Variables = 0,    // i32 scenario variables
    AreaScenes = 1,   // i16 scene linked to each area
    TwoBitFlags = 2,  // two-bit object and character states
    FlagBits = 3,     // character placement and spawn bits
    AddressBits = 4,  // enabled addresses
    TagZoneBits = 5,  // enabled zone tags
};

// The player's pose at saving, in engine units. When `valid` is false only the area and
// linked scene are stamped.
struct SavePose {
    bool valid = false;
    float x = 0.0f;  // inches
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;  // degrees
};

// The game's whole scenario memory: one 8192-byte block, stored byte for byte in IAM/START
// and in every save slot, so its layout is a file format. Every accessor reads the block's
// own section offsets and counts afresh; nothing else is kept.
class ScenarioState {
public:
    static constexpr std::size_t kSize = 8192;
    static constexpr std::size_t kStartFileSize = 5686;
    static constexpr std::size_t kPersoRecordOffset = 60;
    static constexpr std::size_t kPersoRecordSize = 276;
    static constexpr std::size_t kTextSize = 256;

    static Result<ScenarioState> fromStartFile(std::span<const std::uint8_t> bytes);
    static Result<ScenarioState> fromBuffer(std::span<const std::uint8_t> bytes);

    // The whole block as it stands.
    std::span<const std::uint8_t> bytes() const { return block_; }

    // Header fields. positionRaw answers 0 for an index other than 0, 1 or 2.
    int positionRaw(int i) const;
    int angleRaw() const;
    int currentArea() const;
    int linkedScene() const;

    // The active character.
    std::span<const std::uint8_t> activePersoRecord() const;
    std::span<std::uint8_t> activePersoRecordMutable();
    int activePersoId() const;
    std::span<const std::uint8_t> signsText() const;
    std::span<const std::uint8_t> interestsText() const;
    bool copyActivePerso(std::span<const std::uint8_t> record, const std::string& signs, bool setSigns,
                         const std::string& interests, bool setInterests);

    // Object lists 0 to 2 (18, 256 and 9 slots): -1 and no write outside them.
    short objectSlot(int list, std::size_t slot) const;
    void setObjectSlot(int list, std::size_t slot, short id);

    // Sections. Getters fail and setters return false for an index outside the section.
    Result<int> getScenarioVariable(int i) const;
    bool setScenarioVariable(int i, int value);
    Result<short> getAreaScene(int area) const;
    bool setAreaScene(int area, short scene);
    Result<int> getTwoBitFlag(int i) const;
    bool setTwoBitFlag(int i, std::uint8_t value);
    Result<int> readScenarioFlagBit(int i) const;
    bool writeScenarioFlagBit(int i, std::uint8_t value);
    Result<bool> isAddressEnabled(int i) const;
    bool setAddressEnabled(int i, bool on);
    // Tag-zone ids use their low 15 bits only.
    Result<int> getScenarioFlag(unsigned id) const;
    bool setTagZoneEnabled(unsigned id, bool on);

    // Stamps the area, linked scene and (when valid) the player's pose into the live state
    // and returns a copy of the block for a save slot.
    std::vector<std::uint8_t> serializeForSave(short area, short linkedScene, const SavePose& pose);

    // Inches to 1/256 m, and degrees to 4096 steps per turn (0 to 4095), as the game stores them.
    static std::int32_t quantizePosition(float inches);
    static std::int32_t quantizeAngle(float degrees);

private:
    ScenarioState() = default;

    std::uint32_t sectionStart(ScenarioSection s) const;
    std::uint32_t sectionCount(ScenarioSection s) const;
    Result<std::size_t> bitByte(ScenarioSection section, int index, int bitsPerItem) const;
    Result<int> readBit(ScenarioSection section, int index) const;
    bool writeBit(ScenarioSection section, int index, bool on);

    std::array<std::uint8_t, kSize> block_{};
};

}  // namespace velmora::formats
