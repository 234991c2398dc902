#include "formats/effects.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velmora::formats {
namespace {

constexpr std::size_t kHeadSize = 8;
constexpr std::size_t kDescriptorSize = 40;
constexpr std::size_t kAnimRecordSize = 44;
constexpr std::size_t kSlotRecordSize = 80;
constexpr std::size_t kSlotUsedSize = 79;
constexpr std::size_t kEmitterSize = 16;
constexpr std::size_t kPathSize = 76;
constexpr std::size_t kGroupHeaderSize = 16;
constexpr std::size_t kNodeSize = 36;
// Each table is preceded by a count byte and three unread bytes.
constexpr std::size_t kCountSize = 4;

std::uint32_t u32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t i32At(const std::uint8_t* p) { return static_cast<std::int32_t>(u32At(p)); }
float f32At(const std::uint8_t* p) { return std::bit_cast<float>(u32At(p)); }
std::int16_t i16At(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Names are kept as the file stores them: up to the first NUL, at most `width` bytes.
std::string storedName(const std::uint8_t* p, std::size_t width) {
    const auto* text = reinterpret_cast<const char*>(p);
    const void* nul = std::memchr(text, 0, width);
    const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : width;
    return std::string(text, n);
}

bool hasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kHeadSize && std::memcmp(bytes.data(), "5.0V", 4) == 0;
}

EffectDescriptor decodeDescriptor(const std::uint8_t* p) {
    EffectDescriptor d;
    d.spawnSlot = i32At(p);
    d.trailSlot = i32At(p + 4);
    d.impactSlot = i32At(p + 8);
    d.key = u32At(p + 12);
    d.growTime = f32At(p + 20);
    d.launchDelay = f32At(p + 24);
    d.growth = {f32At(p + 28), f32At(p + 32), f32At(p + 36)};
    return d;
}

SfxAnimRecord decodeAnimRecord(const std::uint8_t* p) {
    SfxAnimRecord r;
    r.id = i32At(p);
    r.animationId = i16At(p + 4);
    r.flags = u32At(p + 8);
    r.effectA = i32At(p + 12);
    r.startA = f32At(p + 16);
    r.endA = f32At(p + 20);
    r.nodeA = i32At(p + 24);
    r.effectB = i32At(p + 28);
    r.startB = f32At(p + 32);
    r.endB = f32At(p + 36);
    r.nodeB = i32At(p + 40);
    return r;
}

SfxPath decodePath(const std::uint8_t* p) {
    SfxPath path;
    path.id = u32At(p);
    path.name = storedName(p + 4, 4);
    path.startMode = i32At(p + 8);
    path.owner = i32At(p + 12);
    path.groupId = i32At(p + 16);
    path.parentKind = i32At(p + 40);
    path.parentId = i32At(p + 44);
    path.effect = i32At(p + 52);
    path.wait = f32At(p + 56);
    path.time = f32At(p + 60);
    path.passes = i32At(p + 64);
    path.pass = i32At(p + 68);
    path.flags = u32At(p + 72);
    return path;
}

SfxNode decodeNode(const std::uint8_t* p) {
    SfxNode n;
    n.index = i32At(p);
    n.effect = i32At(p + 4);
    n.position = {f32At(p + 8), f32At(p + 12), f32At(p + 16)};
    n.length = f32At(p + 20);
    n.parentKind = i32At(p + 24);
    n.parentId = i32At(p + 28);
    return n;
}

}  // namespace

SfxSlot parseSfxSlot(std::span<const std::uint8_t> bytes) {
    std::uint8_t r[kSlotUsedSize] = {};
    if (!bytes.empty()) std::memcpy(r, bytes.data(), std::min(bytes.size(), kSlotUsedSize));
    SfxSlot s;
    s.id = i32At(r);
    s.soundId = i32At(r + 4);
    s.spriteType = i32At(r + 8);
    s.flags = u32At(r + 12);
    s.direction = {f32At(r + 16), f32At(r + 20), f32At(r + 24)};
    s.gravity = f32At(r + 28);
    s.life = f32At(r + 32);
    s.soundDelay = f32At(r + 36);
    s.emitDelay = f32At(r + 40);
    s.word44 = u32At(r + 44);
    s.startColour = u32At(r + 48);
    s.endColour = u32At(r + 52);
    s.size = f32At(r + 56);
    s.coneAngle = f32At(r + 60);
    s.spin = f32At(r + 64);
    s.count = i16At(r + 68);
    s.name = storedName(r + 70, 8);
    s.lastByte = r[78];
    return s;
}

Result<EffectFile> parseEffectFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeadSize) return makeError("SFX: file too short");
    if (!hasMagic(bytes)) return makeError("SFX: unexpected magic");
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

    const std::uint64_t r = kHeadSize + kDescriptorSize * std::uint64_t{p[4]};
    if (size < r + kCountSize) return makeError("SFX: animation descriptors out of file");

    const std::uint64_t animCount = p[r];
    const std::uint64_t s = r + kCountSize + kAnimRecordSize * animCount;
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
    std::memcpy(fx.defaultSlotBytes.data(), p + t, fx.defaultSlotSize);
    fx.defaultSlot = parseSfxSlot(fx.defaultSlotBytes);

    if (size < t + kCountSize) return makeError("SFX: sound emitter table out of file");
    const std::uint64_t emitterCount = p[t];
    const std::uint64_t u = t + kCountSize + kEmitterSize * emitterCount;
    if (size < u) return makeError("SFX: sound emitters out of file");
    fx.emitters.reserve(emitterCount);
    for (std::uint64_t i = 0; i < emitterCount; ++i) {
        const std::uint8_t* e = p + t + kCountSize + kEmitterSize * i;
        fx.emitters.push_back({i32At(e), i32At(e + 4), f32At(e + 8), f32At(e + 12)});
    }

    if (u >= size) return fx;
    const std::uint64_t pathCount = p[u];
    const std::uint64_t v = u + kCountSize + kPathSize * pathCount;
    if (size < v) return makeError("SFX: paths out of file");
    fx.paths.reserve(pathCount);
    for (std::uint64_t i = 0; i < pathCount; ++i) {
        fx.paths.push_back(decodePath(p + u + kCountSize + kPathSize * i));
    }

    if (size < v + kCountSize) return makeError("SFX: node group table out of file");
    const std::uint64_t groupCount = p[v];
    std::uint64_t at = v + kCountSize;
    fx.nodeGroups.reserve(groupCount);
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        if (size < at + kGroupHeaderSize) return makeError("SFX: node group out of file");
        const std::int32_t nodeCount = i32At(p + at + 8);
        if (nodeCount < 0 ||
            size < at + kGroupHeaderSize + kNodeSize * static_cast<std::uint64_t>(nodeCount)) {
            return makeError("SFX: nodes out of file");
        }
        SfxNodeGroup group;
        group.id = u32At(p + at);
        group.name = storedName(p + at + 4, 4);
        group.value = f32At(p + at + 12);
        group.nodes.reserve(static_cast<std::size_t>(nodeCount));
        for (std::int32_t i = 0; i < nodeCount; ++i) {
            group.nodes.push_back(decodeNode(p + at + kGroupHeaderSize + kNodeSize * static_cast<std::uint64_t>(i)));
        }
        fx.nodeGroups.push_back(std::move(group));
        at += kGroupHeaderSize + kNodeSize * static_cast<std::uint64_t>(nodeCount);
    }
    return fx;
}

}  // namespace velmora::formats
