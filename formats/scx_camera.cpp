/*
 * Reads a version-3 scene camera file into flat vectors whose cross references are positions
 * rather than file ids. The header holds four counts. Fixed-size state, key and take records
 * follow it, then each take's list of key ids in take order, then the editing records, then each
 * editing's list of take ids. While a level's records are read, their ids go into a FirstById map,
 * and the next level resolves its references through that map, so the loops must run states, keys,
 * takes, editings in that order. Any reference to an id not yet seen fails the whole parse.
 */
#include "formats/scx_camera.h"

#include <string>
#include <unordered_map>

#include "formats/le_bytes.h"

namespace velmora::formats {

namespace {

constexpr std::uint64_t kHeaderBytes = 36;
constexpr std::uint64_t kStateBytes = 52;
constexpr std::uint64_t kKeyBytes = 28;
constexpr std::uint64_t kTakeBytes = 24;
constexpr std::uint64_t kEditingBytes = 32;

// Position of the first record with each id.
class FirstById {
public:
    // emplace leaves an existing entry alone, so a repeated id keeps the position of its first
    // record.
    void add(std::uint32_t id, std::int32_t position) { map_.emplace(id, position); }
    const std::int32_t* find(std::uint32_t id) const {
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::uint32_t, std::int32_t> map_;
};

}  // namespace

// Linear scan in file order: the first editing with the id wins, and nullptr means none has it.
const ScxCameraEditing* ScxCameraFile::findEditing(std::uint8_t id) const {
    for (const ScxCameraEditing& editing : editingList) {
        if (editing.id == id) return &editing;
    }
    return nullptr;
}

Result<ScxCameraFile> parseCameraFile(std::span<const std::uint8_t> data) {
    const std::uint8_t* bytes = data.data();
    const std::uint64_t size = data.size();
    if (size < kHeaderBytes) return Error{"SCX: camera file too short"};
    const std::uint32_t version = le::u32(bytes);
    if (version != 3) {
        return Error{"SCX: camera file version " + std::to_string(version) + " (expected 3)"};
    }
    const std::uint32_t stateCount = le::u32(bytes + 4);
    const std::uint32_t keyCount = le::u32(bytes + 8);
    const std::uint32_t takeCount = le::u32(bytes + 12);
    const std::uint32_t editingCount = le::u32(bytes + 16);
    // Counts are 32-bit and the products 64-bit, so these offsets cannot wrap. For example, 2
    // states put the keys at 36 + 2 * 52 = 140.
    const std::uint64_t keysAt = kHeaderBytes + kStateBytes * stateCount;
    const std::uint64_t takesAt = keysAt + kKeyBytes * keyCount;
    const std::uint64_t listsAt = takesAt + kTakeBytes * takeCount;
    // Only the fixed-size sections are checked here, as if every id list were empty; each list is
    // checked when it is reached.
    if (listsAt + kEditingBytes * editingCount > size) return Error{"SCX: truncated camera file"};

    ScxCameraFile file;
    FirstById stateById;
    file.states.resize(stateCount);
    for (std::uint32_t i = 0; i < stateCount; ++i) {
        const std::uint8_t* p = bytes + kHeaderBytes + kStateBytes * i;
        stateById.add(le::u32(p), static_cast<std::int32_t>(i));
        for (std::size_t v = 0; v < 8; ++v) file.states[i].values[v] = le::f32(p + 16 + 4 * v);
    }

    FirstById keyById;
    file.keys.resize(keyCount);
    for (std::uint32_t i = 0; i < keyCount; ++i) {
        const std::uint8_t* p = bytes + keysAt + kKeyBytes * i;
        keyById.add(le::u32(p), static_cast<std::int32_t>(i));
        const std::int32_t* state = stateById.find(le::u32(p + 4));
        if (!state) return Error{"SCX: camera key refers to a missing state"};
        file.keys[i] = {*state, le::f32(p + 8)};
    }

    FirstById takeById;
    // cursor walks the takes' key-id lists, which lie back to back after the take records, in take
    // order.
    std::uint64_t cursor = listsAt;
    file.takes.resize(takeCount);
    for (std::uint32_t i = 0; i < takeCount; ++i) {
        const std::uint8_t* p = bytes + takesAt + kTakeBytes * i;
        takeById.add(le::u32(p), static_cast<std::int32_t>(i));
        const std::uint16_t count = le::u16(p + 14);
        if (!le::fits(size, cursor, 4u * count)) return Error{"SCX: truncated camera take"};
        auto& indices = file.takes[i].keyIndices;
        indices.resize(count);
        for (std::uint16_t k = 0; k < count; ++k) {
            const std::int32_t* key = keyById.find(le::u32(bytes + cursor + 4u * k));
            if (!key) return Error{"SCX: camera take refers to a missing key"};
            indices[k] = *key;
        }
        cursor += 4u * count;
    }

    // The editing records begin where the last take list ended, so their place is known only after
    // the takes loop.
    const std::uint64_t editingsAt = cursor;
    std::uint64_t listCursor = editingsAt + kEditingBytes * editingCount;
    file.editingList.resize(editingCount);
    for (std::uint32_t i = 0; i < editingCount; ++i) {
        // Checked for each record because the take lists pushed the editings past where the
        // whole-file check assumed them.
        if (!le::fits(size, editingsAt + kEditingBytes * i, kEditingBytes)) {
            return Error{"SCX: truncated camera editing"};
        }
        const std::uint8_t* p = bytes + editingsAt + kEditingBytes * i;
        ScxCameraEditing& editing = file.editingList[i];
        editing.id = p[0];
        const std::uint16_t count = le::u16(p + 12);
        editing.duration = le::u32(p + 24);
        editing.objectId = le::u16(p + 28);
        // Editing take-id lists follow all the editing records, one after another in editing
        // order, tracked by listCursor.
        if (!le::fits(size, listCursor, 4u * count)) return Error{"SCX: truncated camera editing"};
        editing.takeIndices.resize(count);
        for (std::uint16_t k = 0; k < count; ++k) {
            const std::int32_t* take = takeById.find(le::u32(bytes + listCursor + 4u * k));
            if (!take) return Error{"SCX: camera editing refers to a missing take"};
            editing.takeIndices[k] = *take;
        }
        listCursor += 4u * count;
    }
    return file;
}

}  // namespace velmora::formats
