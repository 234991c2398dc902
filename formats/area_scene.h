#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// The records store positions in 1/256 m and angles in 4096 steps per turn; the engine
// works in whole inches and whole degrees. These conversions must match the game to the
// last unit, so their arithmetic (double precision, truncation, wrap-around) is fixed.
std::int32_t convertCoordinate(std::int32_t v);
std::int32_t convertZoneCornerY(std::int32_t v);
std::int16_t convertAngle(std::int32_t v);

// The 44-byte camera record of the GLOBAL, DIALOG, AREA and SCENE records.
struct CameraRecord {
    std::array<std::int32_t, 6> coords{};     // eye x, y, z then target x, y, z, in inches
    std::array<std::int32_t, 6> rawCoords{};  // as stored, 1/256 m
    std::int16_t id = 0;                      // the camera's id (also called its kind)
    std::int16_t mode = 0;
    std::int16_t angle = 0;                   // degrees
    std::int16_t fieldOfView = 0;             // degrees
    std::array<std::uint8_t, 16> rawTail{};   // bytes 28 to 43 as stored
    // Words of the raw tail that the camera system reads, by name.
    std::int16_t targetBinding = 0;           // byte 32
    std::int16_t eyeBinding = 0;              // byte 34
    std::int16_t targetEasingFrames = 0;      // byte 36
    std::int16_t eyeEasingFrames = 0;         // byte 38
    std::int16_t angleEasingFrames = 0;       // byte 40
};

inline constexpr std::size_t kCameraRecordSize = 44;
Result<CameraRecord> parseCameraRecord(std::span<const std::uint8_t> record);

// The 276-byte character record: the rows of the character table and the scenario state's
// active character.
inline constexpr std::size_t kPersoRecordSize = 276;

struct ScenePerso {
    std::array<std::uint32_t, 2> textOffsets{};  // in the enclosing record, 0: none
    std::array<std::string, 2> texts;            // UTF-8; filled only when read from a table
    std::array<std::string, 2> rawTexts;         // the same texts as stored (Windows-1252)
    std::string name;
    std::string secondName;
    std::array<std::string, 3> ctlNames;         // move graphs, "ANIMS/" + name + ".CTL"
    std::array<std::string, 5> shortTexts;
    std::string modelName;                       // ".3DO" appended by the loader
    std::int16_t value270 = 0;                   // set to -1 once a spawn has been handled
    std::int16_t id = 0;
    std::array<std::uint8_t, kPersoRecordSize> raw{};

    // Raw words for the bytes not decoded above; 0 where the value would leave the record.
    std::int16_t i16At(std::size_t offset) const;
    std::int32_t i32At(std::size_t offset) const;
};

// Decodes the fields of a character record. Never fails: a span shorter than 276 bytes
// reads as if padded with zeros, a longer one is cut.
ScenePerso decodePersoFields(std::span<const std::uint8_t> record);

struct SceneSpawn {
    std::int16_t slot = 0;                    // overwritten with the character slot used
    std::int16_t persoId = 0;
    std::array<std::int32_t, 3> position{};   // inches
    std::int16_t angle = 0;                   // degrees
    std::uint16_t value = 0;
};

struct ScenePlacement {
    std::int16_t slot = 0;                    // overwritten with the object slot, -1 none free
    std::int16_t objectId = 0;
    std::array<std::int32_t, 3> position{};   // inches
    std::array<std::int16_t, 3> angles{};     // degrees
    std::uint16_t flag = 0;                   // two-bit scenario flag deciding the placement
};

struct SceneZone {
    std::array<std::uint32_t, 3> scripts{};   // bytecode offsets in the record, 0: none
    // Four corners of x, y, z in inches (y lowered by the zone floor offset).
    std::array<std::array<std::int32_t, 3>, 4> corners{};
    std::int16_t facing = 0;                  // degrees
    std::int16_t facingRange = 0;             // degrees, 0: any facing
    std::int16_t tag = 0;
    std::uint16_t value = 0;
};

struct SceneObjectDef {
    std::array<std::int16_t, 7> header{};     // the IAM/OBJECT header shape; [0] is the object id
    std::string shortName;
};

// A position keyed by a scenario address number. Converted to inches and degrees in area
// records; kept as stored in scene records.
struct SceneShortKey {
    std::array<std::int32_t, 3> position{};
    std::int16_t angle = 0;
    std::int16_t address = 0;
};

struct SceneAddress {
    std::uint32_t offset = 0;                 // event script bytecode in the record, 0 allowed
    std::int16_t event = 0;
    std::int16_t extra = 0;                   // kept, not used
};

struct Scene {
    std::uint32_t entryScript = 0;
    std::vector<SceneSpawn> spawns;
    std::vector<ScenePlacement> placements;
    std::vector<SceneZone> zones;
    std::vector<SceneObjectDef> objectDefs;
    std::vector<ScenePerso> persos;
    std::vector<SceneShortKey> shortKeys;
    std::vector<CameraRecord> cameras;
    std::vector<SceneAddress> addresses;
    std::vector<std::uint8_t> bytes;          // the whole record; script offsets point here
};

struct Area : Scene {
    std::array<std::int16_t, 16> stock{};     // shop stock object ids
    std::string decorName;                    // ".3DO"
    std::string scriptName;                   // ".SCX"
    std::string navMapName;                   // ".MPT"
    std::string pathsName;                    // ".OPT"
    std::string crowdAnimName;                // ".ANI"
    std::string skyName;                      // ".3DO"
    std::int16_t music = 0;                   // 0: leave the music playing
    std::array<std::uint32_t, 4> colors{};    // 0x00BBGGRR, red in the low byte
    std::int32_t viewDistance = 0;            // metres as stored; the renderer treats 0 as 200
    std::array<std::int32_t, 2> extraWords{};
    std::array<std::int16_t, 3> extraShorts{};
    std::int16_t colorMode = 0;
    // The same bytes 164 to 177 by the names their users read them under: crowd skin
    // masks (bit i enables skin i of a list) and the weather kind. Which bytes hold which
    // of the five is inferred, not specified (taken in the order the users list them);
    // check them against real areas before relying on one.
    std::uint32_t bank1SkinMask = 0;          // byte 164
    std::uint32_t bank2SkinMask = 0;          // byte 168
    std::uint16_t vehicleSkinMask = 0;        // byte 172
    std::uint16_t trafficSkinMask = 0;        // byte 174
    std::uint16_t weather = 0;                // byte 176
};

inline constexpr std::size_t kSceneTableBase = 0;
inline constexpr std::size_t kSceneMinimumSize = 68;
inline constexpr std::size_t kAreaTableBase = 32;
inline constexpr std::size_t kAreaMinimumSize = 180;

Result<Scene> parseSceneTables(std::span<const std::uint8_t> record, std::size_t base, std::size_t minimum,
                               bool convertShortKeys);
Result<Scene> parseScene(std::span<const std::uint8_t> record);
Result<Area> parseArea(std::span<const std::uint8_t> record);

}  // namespace velmora::formats
