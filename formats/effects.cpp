/*
 * Reads effect files that open with an 8-byte head starting with "5.0V" and holding a descriptor
 * count byte at offset 4, followed by 40-byte effect descriptors. parseEffectFile stops after
 * those descriptors. parseSceneEffects skips them and walks the tables that follow in fixed order:
 * animation records, slots, sound emitters, paths and node groups. Every table starts with a
 * 4-byte block whose first byte is its count, and the running offsets r, s, t, u and v each mark
 * where the next table's count block begins. A file may end after the emitters, but once paths are
 * present, a node group table must follow.
 */
#include "formats/effects.h"

#include <algorithm>
#include <cstring>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::size_t kHeadSize = 8;
constexpr std::size_t kDescriptorSize = 40;
constexpr std::size_t kAnimRecordSize = 44;
constexpr std::size_t kSlotRecordSize = 80;
// Slot records take 80 bytes in the file, but only the first 79 are decoded.
constexpr std::size_t kSlotUsedSize = 79;
constexpr std::size_t kEmitterSize = 16;
constexpr std::size_t kPathSize = 76;
constexpr std::size_t kGroupHeaderSize = 16;
constexpr std::size_t kNodeSize = 36;
// Each table is preceded by a count byte and three unread bytes.
constexpr std::size_t kCountSize = 4;

// Requiring the full 8-byte head here also rejects short files in parseSceneEffects, which has no
// separate size test.
bool hasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kHeadSize && std::memcmp(bytes.data(), "5.0V", 4) == 0;
}

// Bytes 16 to 19 of the 40-byte descriptor are not read.
EffectDescriptor decodeDescriptor(const std::uint8_t* p) {
    EffectDescriptor d;
    d.spawnSlot = le::i32(p);
    d.trailSlot = le::i32(p + 4);
    d.impactSlot = le::i32(p + 8);
    d.key = le::u32(p + 12);
    d.growTime = le::f32(p + 20);
    d.launchDelay = le::f32(p + 24);
    d.growth = le::vec3(p + 28);
    return d;
}

SfxAnimRecord decodeAnimRecord(const std::uint8_t* p) {
    SfxAnimRecord r;
    r.id = le::i32(p);
    r.animationId = le::i16(p + 4);
    r.flags = le::u32(p + 8);
    r.effectA = le::i32(p + 12);
    r.startA = le::f32(p + 16);
    r.endA = le::f32(p + 20);
    r.nodeA = le::i32(p + 24);
    r.effectB = le::i32(p + 28);
    r.startB = le::f32(p + 32);
    r.endB = le::f32(p + 36);
    r.nodeB = le::i32(p + 40);
    return r;
}

// Bytes 20 to 39 and 48 to 51 of the 76-byte path record are not read.
SfxPath decodePath(const std::uint8_t* p) {
    SfxPath path;
    path.id = le::u32(p);
    path.name = le::rawText(p + 4, 4);
    path.startMode = le::i32(p + 8);
    path.owner = le::i32(p + 12);
    path.groupId = le::i32(p + 16);
    path.parentKind = le::i32(p + 40);
    path.parentId = le::i32(p + 44);
    path.effect = le::i32(p + 52);
    path.wait = le::f32(p + 56);
    path.time = le::f32(p + 60);
    path.passes = le::i32(p + 64);
    path.pass = le::i32(p + 68);
    path.flags = le::u32(p + 72);
    return path;
}

SfxNode decodeNode(const std::uint8_t* p) {
    SfxNode n;
    n.index = le::i32(p);
    n.effect = le::i32(p + 4);
    n.position = le::vec3(p + 8);
    n.length = le::f32(p + 20);
    n.parentKind = le::i32(p + 24);
    n.parentId = le::i32(p + 28);
    return n;
}

}  // namespace

SfxSlot parseSfxSlot(std::span<const std::uint8_t> bytes) {
    // Input shorter than 79 bytes is zero-filled, so fields past the end of a truncated slot read
    // as 0.
    std::uint8_t r[kSlotUsedSize] = {};
    if (!bytes.empty()) std::memcpy(r, bytes.data(), std::min(bytes.size(), kSlotUsedSize));
    SfxSlot s;
    s.id = le::i32(r);
    s.soundId = le::i32(r + 4);
    s.spriteType = le::i32(r + 8);
    s.flags = le::u32(r + 12);
    s.direction = le::vec3(r + 16);
    s.gravity = le::f32(r + 28);
    s.life = le::f32(r + 32);
    s.soundDelay = le::f32(r + 36);
    s.emitDelay = le::f32(r + 40);
    s.word44 = le::u32(r + 44);
    s.startColour = le::u32(r + 48);
    s.endColour = le::u32(r + 52);
    s.size = le::f32(r + 56);
    s.coneAngle = le::f32(r + 60);
    s.spin = le::f32(r + 64);
    s.count = le::i16(r + 68);
    s.name = le::rawText(r + 70, 8);
    s.lastByte = r[78];
    return s;
}

Result<EffectFile> parseEffectFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeadSize) return makeError("SFX: file too short");
    if (!hasMagic(bytes)) return makeError("SFX: unexpected magic");
    // The count is a single byte, so the descriptors need at most 8 + 40 * 255 = 10208 bytes.
    const std::size_t count = bytes[4];
    if (bytes.size() < kHeadSize + kDescriptorSize * count) {
        return makeError("SFX: descriptors outside the file");
    }
    EffectFile file;
    file.descriptors.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        file.descriptors.push_back(decodeDescriptor(bytes.data() + kHeadSize + kDescriptorSize * i));
    }
    return file;
}

Result<SceneEffects> parseSceneEffects(std::span<const std::uint8_t> bytes) {
    // Offsets are summed in 64 bits: node counts are 32-bit values from the file.
    const std::uint64_t size = bytes.size();
    const std::uint8_t* p = bytes.data();
    if (!hasMagic(bytes)) return makeError("SFX: unexpected magic");

    // For example, 2 descriptors give r = 8 + 80 = 88: the animation count byte sits at 88 and the
    // records start at 92.
    const std::uint64_t r = kHeadSize + kDescriptorSize * std::uint64_t{p[4]};
    if (size < r + kCountSize) return makeError("SFX: animation descriptors out of file");

    const std::uint64_t animCount = p[r];
    const std::uint64_t s = r + kCountSize + kAnimRecordSize * animCount;
    // The slot table's count block must fit as well as the animation records.
    if (size < s || size < s + kCountSize) return makeError("SFX: animation records out of file");
    SceneEffects fx;
    fx.animRecords.reserve(animCount);
    for (std::uint64_t i = 0; i < animCount; ++i) {
        fx.animRecords.push_back(decodeAnimRecord(p + r + kCountSize + kAnimRecordSize * i));
    }

    const std::uint64_t slotCount = p[s];
    const std::uint64_t t = s + kCountSize + kSlotRecordSize * slotCount;
    if (size < t) return makeError("SFX: slots out of file");
    fx.slots.reserve(slotCount);
    for (std::uint64_t i = 0; i < slotCount; ++i) {
        fx.slots.push_back(parseSfxSlot(bytes.subspan(s + kCountSize + kSlotRecordSize * i, kSlotUsedSize)));
    }

    // The game reads one more slot record right after the slot table, over the emitter
    // table, and uses it as the slot of last resort.
    fx.defaultSlotSize = static_cast<std::size_t>(std::min<std::uint64_t>(kSlotRecordSize, size - t));
    // The slot check above guarantees t <= size, so the subtraction cannot wrap, and near the
    // file's end fewer than 80 bytes are copied.
    std::memcpy(fx.defaultSlotBytes.data(), p + t, fx.defaultSlotSize);
    fx.defaultSlot = parseSfxSlot(fx.defaultSlotBytes);

    // The default slot is taken before this check, but a file too short for the emitter count
    // still fails here.
    if (size < t + kCountSize) return makeError("SFX: sound emitter table out of file");
    const std::uint64_t emitterCount = p[t];
    const std::uint64_t u = t + kCountSize + kEmitterSize * emitterCount;
    if (size < u) return makeError("SFX: sound emitters out of file");
    fx.emitters.reserve(emitterCount);
    for (std::uint64_t i = 0; i < emitterCount; ++i) {
        const std::uint8_t* e = p + t + kCountSize + kEmitterSize * i;
        fx.emitters.push_back({le::i32(e), le::i32(e + 4), le::f32(e + 8), le::f32(e + 12)});
    }

    // The emitter check makes u at most size, so equality means the file ends right after the
    // emitters and has no paths or node groups.
    if (u >= size) return fx;
    const std::uint64_t pathCount = p[u];
    const std::uint64_t v = u + kCountSize + kPathSize * pathCount;
    if (size < v) return makeError("SFX: paths out of file");
    fx.paths.reserve(pathCount);
    for (std::uint64_t i = 0; i < pathCount; ++i) {
        fx.paths.push_back(decodePath(p + u + kCountSize + kPathSize * i));
    }

    // When paths are present, the node group count block must follow them.
    if (size < v + kCountSize) return makeError("SFX: node group table out of file");
    const std::uint64_t groupCount = p[v];
    std::uint64_t at = v + kCountSize;
    fx.nodeGroups.reserve(groupCount);
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        if (size < at + kGroupHeaderSize) return makeError("SFX: node group out of file");
        // A group's node count is a signed 32-bit word at offset 8 of its 16-byte header, and
        // negative counts are rejected.
        const std::int32_t nodeCount = le::i32(p + at + 8);
        if (nodeCount < 0 ||
            size < at + kGroupHeaderSize + kNodeSize * static_cast<std::uint64_t>(nodeCount)) {
            return makeError("SFX: nodes out of file");
        }
        SfxNodeGroup group;
        group.id = le::u32(p + at);
        group.name = le::rawText(p + at + 4, 4);
        group.value = le::f32(p + at + 12);
        group.nodes.reserve(static_cast<std::size_t>(nodeCount));
        for (std::int32_t i = 0; i < nodeCount; ++i) {
            group.nodes.push_back(decodeNode(p + at + kGroupHeaderSize + kNodeSize * static_cast<std::uint64_t>(i)));
        }
        fx.nodeGroups.push_back(std::move(group));
        // Groups have variable length, so each one moves the cursor by its own size; a group of 3
        // nodes takes 16 + 3 * 36 = 124 bytes.
        at += kGroupHeaderSize + kNodeSize * static_cast<std::uint64_t>(nodeCount);
    }
    return fx;
}

}  // namespace velmora::formats
