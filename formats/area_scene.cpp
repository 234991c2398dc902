/*
 * Decodes SCENE and AREA records. A table header at a base offset holds eight offset and count
 * pairs, and each table's rows have a fixed size from kRowSizes. parseSceneTables checks the
 * header, counts and table bounds before decoding anything, then turns each table into typed rows
 * and converts positions and angles to inches and degrees. parseArea runs the same table pass at
 * its own base with short keys converted, then reads the area's fixed header fields. The returned
 * Scene keeps a copy of the record bytes, because zone, address and entry scripts are offsets into
 * it.
 */
#include "formats/area_scene.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/text_encoding.h"
#include "formats/iam_read.h"

namespace velmora::formats {
namespace {

using iam::i16At;
using iam::i32At;
using iam::u16At;
using iam::u32At;

// Row sizes in table order: spawns, placements, zones, object definitions, characters, short keys,
// cameras, addresses. Each matches the last byte its decoder below reads; the camera size equals
// kCameraRecordSize and the character size equals kPersoRecordSize.
constexpr std::array<std::size_t, 8> kRowSizes = {20, 24, 68, 24, 276, 16, 44, 8};

// Offset 0 is "no text". Otherwise the text runs from the offset to a NUL inside the record.
bool readText(std::span<const std::uint8_t> record, std::uint32_t offset, std::string& text, std::string& raw) {
    text.clear();
    raw.clear();
    if (offset == 0) return true;
    if (offset >= record.size()) return false;
    const auto* begin = record.data() + offset;
    // The search covers only the bytes left in the record, so the text never runs past it; the NUL
    // itself is not copied into raw.
    const void* nul = std::memchr(begin, 0, record.size() - offset);
    if (!nul) return false;
    raw.assign(reinterpret_cast<const char*>(begin), static_cast<const std::uint8_t*>(nul) - begin);
    text = cp1252ToUtf8(raw);
    return true;
}

// Reads three consecutive 32-bit words from `at`, converting each with convertCoordinate only when
// `convert` is set.
std::array<std::int32_t, 3> position(std::span<const std::uint8_t> b, std::size_t at, bool convert) {
    std::array<std::int32_t, 3> p{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t v = i32At(b, at + 4 * k);
        p[k] = convert ? convertCoordinate(v) : v;
    }
    return p;
}

}  // namespace

// v x 100 / 256 gives centimetres and 0.3937 gives inches, less one; the cast truncates toward
// zero. Example: 256 gives w = 25600, 100 cm, 39.37 - 1 = 38.37, so 38. Zero gives -1. -256 gives
// -40.37, so -40.
std::int32_t convertCoordinate(std::int32_t v) {
    // v x 100 wraps like the game's 32-bit multiply; unsigned arithmetic keeps that defined.
    const auto w = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 100u);
    const double inches = static_cast<double>(w) / 256.0 * 0.39370078740157477 - 1.0;
    // |w| / 256 x 0.3937 stays far inside the 32-bit range, so the truncation is defined.
    return static_cast<std::int32_t>(inches);
}

// The zone corner height is the converted coordinate lowered by nine more inches: 256 gives 38 - 9
// = 29.
std::int32_t convertZoneCornerY(std::int32_t v) { return convertCoordinate(v) - 9; }

std::int16_t convertAngle(std::int32_t v) {
    // 0.087890625 is exactly 360 / 4096. Example: 1024 gives 90 and 4096 gives 360; -1 gives
    // -0.088, which truncates to 0.
    const double degrees = static_cast<double>(v) * 0.087890625;
    const auto whole = static_cast<std::int32_t>(degrees);  // |v| x 0.088 fits 32 bits
    // Only the low 16 bits of the whole-degree value are kept, so the result wraps rather than
    // saturating.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu));
}

// A record shorter than 44 bytes fails; any bytes past 44 are ignored. Coordinates are kept both
// as stored and converted.
Result<CameraRecord> parseCameraRecord(std::span<const std::uint8_t> record) {
    if (record.size() < kCameraRecordSize) return makeError("Camera: record too short");
    CameraRecord cam;
    for (std::size_t k = 0; k < 6; ++k) {
        cam.rawCoords[k] = i32At(record, 4 * k);
        cam.coords[k] = convertCoordinate(cam.rawCoords[k]);
    }
    cam.id = i16At(record, 24);
    cam.mode = i16At(record, 26);
    cam.angle = convertAngle(i16At(record, 28));
    cam.fieldOfView = convertAngle(i16At(record, 30));
    // rawTail starts at byte 28, so it holds the angle and field-of-view words unconverted; 28 +
    // 16 = 44 stays inside the checked size.
    std::memcpy(cam.rawTail.data(), record.data() + 28, cam.rawTail.size());
    cam.targetBinding = i16At(record, 32);
    cam.eyeBinding = i16At(record, 34);
    cam.targetEasingFrames = i16At(record, 36);
    cam.eyeEasingFrames = i16At(record, 38);
    cam.angleEasingFrames = i16At(record, 40);
    return cam;
}

std::int16_t ScenePerso::i16At(std::size_t offset) const {
    // Both accessors read the 276-byte copy in raw, not the source. An offset of 274 still reads
    // the last two bytes; anything higher yields 0.
    if (offset > kPersoRecordSize - 2) return 0;
    return iam::i16At(raw, offset);
}

std::int32_t ScenePerso::i32At(std::size_t offset) const {
    if (offset > kPersoRecordSize - 4) return 0;
    return iam::i32At(raw, offset);
}

ScenePerso decodePersoFields(std::span<const std::uint8_t> record) {
    ScenePerso perso;
    // The copy is skipped for an empty span, whose data pointer may be null; the rest of raw stays
    // zero.
    if (!record.empty()) std::memcpy(perso.raw.data(), record.data(), std::min(record.size(), kPersoRecordSize));
    const std::span<const std::uint8_t> raw(perso.raw);
    // The two text offsets point into the enclosing record and are not resolved here, so texts and
    // rawTexts stay empty. parseSceneTables fills them.
    perso.textOffsets = {u32At(raw, 0), u32At(raw, 4)};
    perso.name = iam::textAt(raw, 8, 32);
    perso.secondName = iam::textAt(raw, 40, 32);
    perso.ctlNames = {iam::textAt(raw, 72, 9), iam::textAt(raw, 81, 9), iam::textAt(raw, 90, 9)};
    perso.shortTexts = {iam::textAt(raw, 108, 8), iam::textAt(raw, 116, 8), iam::textAt(raw, 124, 4),
                        iam::textAt(raw, 128, 8), iam::textAt(raw, 136, 8)};
    perso.modelName = iam::textAt(raw, 144, 8);
    perso.value270 = iam::i16At(raw, 270);
    perso.id = iam::i16At(raw, 272);
    return perso;
}

Result<Scene> parseSceneTables(std::span<const std::uint8_t> record, std::size_t base, std::size_t minimum,
                               bool convertShortKeys) {
    // The header (entry script word and the table header at base) must be inside the record
    // whatever minimum the caller asks for.
    const std::uint64_t needed = std::max<std::uint64_t>({minimum, std::uint64_t{base} + 56, 8});
    if (record.size() < needed) return makeError("SCENE: record too short");

    std::array<std::uint32_t, 8> offsets{};
    std::array<std::int16_t, 8> counts{};
    for (std::size_t t = 0; t < 8; ++t) {
        offsets[t] = u32At(record, base + 8 + 4 * t);
        counts[t] = i16At(record, base + 40 + 2 * t);
    }
    // A negative count is rejected. As a 16-bit value a count is at most 32767, so count x row
    // size cannot overflow in 64 bits.
    for (std::int16_t c : counts) {
        if (c < 0) return makeError("SCENE: negative count");
    }
    for (std::size_t t = 0; t < 8; ++t) {
        // Offsets are measured from the start of the record, not from base. Example: offset 100
        // with 3 spawn rows of 20 bytes ends at 160, which must not pass the record size. An empty
        // table still needs its offset inside or at the end.
        const std::uint64_t end = std::uint64_t{offsets[t]} + std::uint64_t(counts[t]) * kRowSizes[t];
        if (end > record.size()) return makeError("SCENE: table out of record");
    }
    Scene scene;
    scene.entryScript = u32At(record, 4);
    // An entry script of 0 means none; any other value must point inside the record.
    if (scene.entryScript != 0 && scene.entryScript >= record.size()) {
        return makeError("SCENE: entry script out of record");
    }
    scene.bytes.assign(record.begin(), record.end());

    // Every row handed out lies inside the record, because every table's end was checked above.
    auto row = [&](std::size_t table, std::size_t i) { return record.subspan(offsets[table] + i * kRowSizes[table], kRowSizes[table]); };

    scene.spawns.reserve(counts[0]);
    for (std::size_t i = 0; i < std::size_t(counts[0]); ++i) {
        const auto r = row(0, i);
        SceneSpawn s;
        s.slot = i16At(r, 0);
        s.persoId = i16At(r, 2);
        s.position = position(r, 4, true);
        s.angle = convertAngle(i16At(r, 16));
        s.value = u16At(r, 18);
        scene.spawns.push_back(s);
    }

    scene.placements.reserve(counts[1]);
    for (std::size_t i = 0; i < std::size_t(counts[1]); ++i) {
        const auto r = row(1, i);
        ScenePlacement p;
        p.slot = i16At(r, 0);
        p.objectId = i16At(r, 2);
        p.position = position(r, 4, true);
        for (std::size_t k = 0; k < 3; ++k) p.angles[k] = convertAngle(i16At(r, 16 + 2 * k));
        p.flag = u16At(r, 22);
        scene.placements.push_back(p);
    }

    scene.zones.reserve(counts[2]);
    for (std::size_t i = 0; i < std::size_t(counts[2]); ++i) {
        const auto r = row(2, i);
        SceneZone z;
        for (std::size_t k = 0; k < 3; ++k) {
            z.scripts[k] = u32At(r, 4 * k);
            // Each of a zone's three scripts is checked like the entry script. One bad zone fails
            // the whole scene.
            if (z.scripts[k] != 0 && z.scripts[k] >= record.size()) {
                return makeError("SCENE: zone " + std::to_string(i) + ": script out of record");
            }
        }
        for (std::size_t c = 0; c < 4; ++c) {
            // Four corners of 12 bytes each occupy row bytes 12 to 59, with y lowered through
            // convertZoneCornerY.
            const std::size_t at = 12 + 12 * c;
            z.corners[c] = {convertCoordinate(i32At(r, at)), convertZoneCornerY(i32At(r, at + 4)),
                            convertCoordinate(i32At(r, at + 8))};
        }
        z.facing = convertAngle(i16At(r, 60));
        z.facingRange = convertAngle(i16At(r, 62));
        z.tag = i16At(r, 64);
        z.value = u16At(r, 66);
        scene.zones.push_back(z);
    }

    scene.objectDefs.reserve(counts[3]);
    for (std::size_t i = 0; i < std::size_t(counts[3]); ++i) {
        const auto r = row(3, i);
        SceneObjectDef d;
        for (std::size_t k = 0; k < 7; ++k) d.header[k] = i16At(r, 2 * k);
        d.shortName = iam::textAt(r, 14, 10);
        scene.objectDefs.push_back(std::move(d));
    }

    scene.persos.reserve(counts[4]);
    for (std::size_t i = 0; i < std::size_t(counts[4]); ++i) {
        ScenePerso p = decodePersoFields(row(4, i));
        for (std::size_t k = 0; k < 2; ++k) {
            // Character texts are resolved against the whole record. An unterminated or
            // out-of-record text fails the whole parse.
            if (!readText(record, p.textOffsets[k], p.texts[k], p.rawTexts[k])) {
                return makeError("SCENE: character " + std::to_string(i) + ": SCENE: unterminated text");
            }
        }
        scene.persos.push_back(std::move(p));
    }

    scene.shortKeys.reserve(counts[5]);
    for (std::size_t i = 0; i < std::size_t(counts[5]); ++i) {
        const auto r = row(5, i);
        SceneShortKey k;
        // Short keys are converted only for area records; scene records keep the raw units and raw
        // angle.
        k.position = position(r, 0, convertShortKeys);
        k.angle = convertShortKeys ? convertAngle(i16At(r, 12)) : i16At(r, 12);
        k.address = i16At(r, 14);
        scene.shortKeys.push_back(k);
    }

    scene.cameras.reserve(counts[6]);
    for (std::size_t i = 0; i < std::size_t(counts[6]); ++i) {
        // Rows are exactly 44 bytes, so the camera parse cannot fail on size here; its error is
        // still passed on.
        auto cam = parseCameraRecord(row(6, i));
        if (!cam) return cam.error();
        scene.cameras.push_back(std::move(cam).value());
    }

    scene.addresses.reserve(counts[7]);
    for (std::size_t i = 0; i < std::size_t(counts[7]); ++i) {
        const auto r = row(7, i);
        SceneAddress a;
        a.offset = u32At(r, 0);
        // As with scripts, an address offset of 0 is allowed and any other value must fall inside
        // the record.
        if (a.offset != 0 && a.offset >= record.size()) {
            return makeError("SCENE: address " + std::to_string(i) + " out of record");
        }
        a.event = i16At(r, 4);
        a.extra = i16At(r, 6);
        scene.addresses.push_back(a);
    }
    return scene;
}

Result<Scene> parseScene(std::span<const std::uint8_t> record) {
    return parseSceneTables(record, kSceneTableBase, kSceneMinimumSize, false);
}

Result<Area> parseArea(std::span<const std::uint8_t> record) {
    auto tables = parseSceneTables(record, kAreaTableBase, kAreaMinimumSize, true);
    if (!tables) return tables.error();
    Area area;
    // Only the Scene part of area is assigned from the table result; the area fields below are
    // then read from the record's header bytes.
    static_cast<Scene&>(area) = std::move(tables).value();
    for (std::size_t k = 0; k < 16; ++k) area.stock[k] = i16At(record, 8 + 2 * k);
    area.decorName = iam::textAt(record, 88, 9);
    area.scriptName = iam::textAt(record, 97, 9);
    area.navMapName = iam::textAt(record, 106, 9);
    area.pathsName = iam::textAt(record, 115, 9);
    area.crowdAnimName = iam::textAt(record, 124, 9);
    area.skyName = iam::textAt(record, 133, 9);
    area.music = i16At(record, 142);
    for (std::size_t k = 0; k < 4; ++k) area.colors[k] = u32At(record, 144 + 4 * k);
    area.viewDistance = i32At(record, 160);
    area.extraWords = {i32At(record, 164), i32At(record, 168)};
    area.extraShorts = {i16At(record, 172), i16At(record, 174), i16At(record, 176)};
    area.colorMode = i16At(record, 178);
    // These re-read bytes 164 to 177, which extraWords and extraShorts already hold, as unsigned
    // values under their users' names.
    area.bank1SkinMask = u32At(record, 164);
    area.bank2SkinMask = u32At(record, 168);
    area.vehicleSkinMask = u16At(record, 172);
    area.trafficSkinMask = u16At(record, 174);
    area.weather = u16At(record, 176);
    return area;
}

}  // namespace velmora::formats
