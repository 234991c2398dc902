#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/anim_bank.h"
#include "formats/scx_camera.h"
#include "formats/scx_path.h"

namespace velmora::formats {

// One step or command record of a script object: the record's six words in order.
struct ScxCommand {
    std::uint32_t opcode = 0;
    std::uint32_t extra = 0;
    std::uint32_t parameterIndex = 0;  // first parameter in Scx::parameters
    std::int32_t next = -1;            // next command in the object's command list; -1 ends
    std::int32_t limit = -1;           // -1: no limit
    std::int32_t count = 0;
};

struct ScxObject {
    std::string name;
    std::int16_t id = 0;
    std::int16_t active = 0;
    std::uint16_t state = 0;
    std::uint32_t step = 0;
    std::int32_t repeatCount = 0;  // -1 repeats without end
    std::uint32_t repeatsDone = 0;
    float elapsed = 0.0f;
    std::uint8_t flags = 0;  // bit 0 claims the turn in a linked pair
    std::uint8_t hasTurn = 0;
    std::array<std::uint8_t, 4> editings{};  // camera editing ids, 0 for a free slot
    bool hasParent = false;
    std::string parentName;
    std::int32_t link = -1;  // linked partner in Scx::objects
    // Each step heads a chain through `commands`; the reader guarantees that every chain
    // ends, so following `next` from a step always terminates.
    std::vector<ScxCommand> steps;
    std::vector<ScxCommand> commands;
    std::vector<std::string> objectNames;
    std::vector<std::string> scriptObjectNames;
    std::vector<std::int32_t> nameNodes;
};

struct ScxSound3d {
    std::string name;
    std::uint32_t value = 0;
};

struct ScxAnim {
    std::string name;
    std::uint32_t id = 0;
};

struct ScxWav {
    std::string name;
    std::int16_t id = 0;
};

struct ScxSprite {
    std::string name;
    std::int16_t id = 0;
};

// A data block after the payload.
struct ScxBlock {
    static constexpr std::uint8_t k3dp = 0;
    static constexpr std::uint8_t k3da = 1;
    static constexpr std::uint8_t kWav = 2;
    static constexpr std::uint8_t kSprite = 3;
    static constexpr std::uint8_t kCamera = 5;

    std::uint8_t kind = 0;
    std::uint32_t offset = 0;      // file offset of the block
    std::uint32_t size = 0;        // the data size (the model's size for a sprite)
    std::uint32_t size2 = 0;       // a sprite's second size, else 0
    std::uint64_t dataOffset = 0;  // file offset of the block's data
};

struct ScxAnimInfo {
    std::uint32_t frameCount = 0;
    std::uint32_t trackCount = 0;
};

// The one empty path-set list that scripts without 3DP data share.
const std::shared_ptr<const std::vector<std::vector<ScxPath>>>& emptyPathSets();

// A scene script. A value type: copies share the immutable camera, paths and banks, and
// playback writes object and command state into its own copy.
struct Scx {
    std::vector<ScxObject> objects;
    std::vector<std::uint32_t> parameters;
    std::vector<ScxSound3d> pathTable;
    std::vector<ScxAnim> animTable;
    std::vector<ScxWav> wavTable;
    std::vector<ScxSprite> spriteTable;
    std::vector<std::string> modelNames;
    std::int32_t nodeCount = 0;
    std::vector<std::string> messageNames;
    bool hasCamera = false;
    std::shared_ptr<const ScxCameraFile> camera;
    std::uint32_t payloadSize = 0;
    std::vector<ScxBlock> blocks;
    std::uint64_t dataEnd = 0;
    std::shared_ptr<const std::vector<std::vector<ScxPath>>> paths = emptyPathSets();
    std::vector<ScxAnimInfo> animInfo;
    std::vector<std::shared_ptr<const AnimBank>> banks;
    std::uint32_t unknownTags = 0;

    Scx() = default;
    Scx(const Scx&) = default;
    Scx& operator=(const Scx&) = default;
    // A moved-from script is left as a default-constructed one.
    Scx(Scx&& other) noexcept;
    Scx& operator=(Scx&& other) noexcept;

    const ScxObject* findByName(const std::string& name) const;
    const ScxObject* findById(std::int16_t id) const;
};

Result<Scx> parseScx(std::span<const std::uint8_t> data);

}  // namespace velmora::formats
