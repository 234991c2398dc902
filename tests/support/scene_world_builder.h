/*
 * Builds test inputs for the scene-slot and area-transition code: IAM container bytes and
 * fixed-layout rows written with ByteWriter, a ScenarioState whose tables are reset to -1, a
 * SceneSource that parses stored bytes on each request, and SceneHooks that log each call as a
 * line of text. The source counts its reads, so a test can tell whether a record was fetched
 * again. The hooks' logged lines let a test compare the exact sequence and arguments of calls. A
 * few public fields on the hooks set what their query methods answer.
 */
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/area_scene.h"
#include "formats/scenario_state.h"
#include "game/scene/scene_slots.h"
#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"

// Fixtures for the scene slots, the area transition and the world: IAM containers, rows of
// area and scene records, a live scenario state, an in-memory record source and scene
// hooks that record what they are told.
namespace velmora::testkit {

// An IAM container (IAM/AREA, IAM/SCENE) with one directory page and the records after it.
inline std::vector<std::uint8_t> iamContainer(const std::vector<std::vector<std::uint8_t>>& records) {
    // The directory page is 2048 zero bytes; entry i sits at byte 8*i and holds the record's
    // absolute offset, then its size. Two records of 10 and 6 bytes give entries (2048, 10) and
    // (2058, 6).
    ByteWriter w;
    w.zeros(2048);
    // Tracks where the next record starts, counted from the container's first byte.
    std::size_t at = 2048;
    for (std::size_t i = 0; i < records.size(); ++i) {
        w.patchU32(8 * i, static_cast<std::uint32_t>(at));
        w.patchU32(8 * i + 4, static_cast<std::uint32_t>(records[i].size()));
        w.bytes(records[i]);
        at += records[i].size();
    }
    return w.take();
}

inline std::vector<std::uint8_t> spawnRow(std::int16_t slot, std::int16_t persoId) {
    // Four bytes: slot, then perso id.
    return ByteWriter().i16(slot).i16(persoId).take();
}

inline std::vector<std::uint8_t> placementRow(std::int16_t slot, std::int16_t objectId, std::uint16_t flag) {
    // 24 bytes: slot, object id, 18 zero bytes, then the flag at byte 22.
    return ByteWriter().i16(slot).i16(objectId).zeros(18).u16(flag).take();
}

// 66 bytes, with the tag at byte 64.
inline std::vector<std::uint8_t> zoneRow(std::int16_t tag) { return ByteWriter().zeros(64).i16(tag).take(); }

inline std::vector<std::uint8_t> shortKeyRow(std::int16_t address) {
    // 16 bytes, with the address at byte 14.
    return ByteWriter().zeros(14).i16(address).take();
}

inline std::vector<std::uint8_t> addressRow(std::uint32_t offset, std::int16_t event) {
    // Six bytes: an offset and an event number; synthetic_arena passes yard.payload(...) as the
    // offset and event 3.
    return ByteWriter().u32(offset).i16(event).take();
}

inline std::vector<std::uint8_t> cameraRowWith(std::int16_t id, std::int16_t mode) {
    // Passes zeros for cameraRow's first argument and its last two.
    return cameraRow({0, 0, 0, 0, 0, 0}, id, mode, 0, 0);
}

// The header fields of an area record that the loader reads.
struct AreaNames {
    // Decor is the only name with a default, so a record built from a default AreaNames still
    // carries a decor name.
    std::string decor = "DECOR";
    std::string script;
    std::string navMap;
    std::string paths;
    std::string crowdAnim;
    std::string sky;
    std::int16_t music = 0;
};

inline SceneRecordBuilder& withNames(SceneRecordBuilder& b, const AreaNames& names) {
    // Each name fills a 9-byte field at consecutive header offsets 88, 97, 106, 115, 124 and 133.
    // The music id follows at 142, which is 133 + 9.
    b.header(88, ByteWriter().fixed(names.decor, 9).take());
    b.header(97, ByteWriter().fixed(names.script, 9).take());
    b.header(106, ByteWriter().fixed(names.navMap, 9).take());
    b.header(115, ByteWriter().fixed(names.paths, 9).take());
    b.header(124, ByteWriter().fixed(names.crowdAnim, 9).take());
    b.header(133, ByteWriter().fixed(names.sky, 9).take());
    b.header(142, ByteWriter().i16(names.music).take());
    return b;
}

// A scenario state with `areas` entries in the area -> linked scene table (all -1), 64
// variables, and the three object lists empty.
inline formats::ScenarioState liveState(std::uint16_t areas = 64) {
    auto block = scenarioBlock({64, areas, 64, 64, 64, 64});
    auto parsed = formats::ScenarioState::fromBuffer(block);
    // The value is taken without checking the parse result.
    formats::ScenarioState state = std::move(parsed.value());
    // -1 marks an area as having no linked scene.
    for (int area = 0; area < areas; ++area) state.setAreaScene(area, -1);
    // The three object lists have 18, 256 and 9 slots; each slot is set to -1.
    const std::array<std::size_t, 3> sizes = {18, 256, 9};
    for (int list = 0; list < 3; ++list) {
        for (std::size_t i = 0; i < sizes[list]; ++i) state.setObjectSlot(list, i, -1);
    }
    return state;
}

// Records held in memory, parsed afresh on every request.
class MemorySceneSource : public game::SceneSource {
public:
    // Raw record bytes, keyed by area id and by scene id.
    std::map<std::uint32_t, std::vector<std::uint8_t>> areas;
    std::map<std::int32_t, std::vector<std::uint8_t>> scenes;
    // Incremented on every call, including missing ids and parse failures.
    int areaReads = 0;
    int sceneReads = 0;

    Result<std::shared_ptr<formats::Area>> area(std::uint32_t id) override {
        // Each call parses the stored bytes again. Two calls therefore return distinct objects,
        // and changes made to the maps between calls take effect.
        ++areaReads;
        auto found = areas.find(id);
        if (found == areas.end()) return Error{"Memory: no area " + std::to_string(id)};
        auto parsed = formats::parseArea(found->second);
        // A parse failure is passed through unchanged.
        if (!parsed) return parsed.error();
        return std::make_shared<formats::Area>(std::move(parsed.value()));
    }
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t id) override {
        ++sceneReads;
        auto found = scenes.find(id);
        if (found == scenes.end()) return Error{"Memory: no scene " + std::to_string(id)};
        auto parsed = formats::parseScene(found->second);
        if (!parsed) return parsed.error();
        return std::make_shared<formats::Scene>(std::move(parsed.value()));
    }
};

// Scene hooks that write one line per call into `calls`.
class RecordingSceneHooks : public game::SceneHooks {
public:
    std::vector<std::string> calls;
    // These are the answers given by assetsLoaded, asyncFileType and objectHasPlayerSlotFlags. A
    // test sets them to steer the code under test.
    bool loaded = true;
    std::int32_t fileType = -1;
    bool playerSlotFlags = false;

    // Drops the logged lines but keeps the answer fields as they are.
    void clear() { calls.clear(); }

    void loadAssets(std::int32_t step, std::int32_t slot, std::uint32_t area, const formats::Area&,
                    const formats::Scene* scene) override {
        // For example, step 2, slot 1, area 5 with a scene logs "loadAssets 2 slot 1 area 5 with
        // scene".
        note("loadAssets " + std::to_string(step) + " slot " + std::to_string(slot) + " area " +
             std::to_string(area) + (scene != nullptr ? " with scene" : ""));
    }
    bool assetsLoaded() override { return loaded; }
    void setAsyncChunkSize(std::uint32_t mode) override { note("setAsyncChunkSize " + std::to_string(mode)); }
    std::int32_t asyncFileType() override { return fileType; }
    void areaSettingsApplied(std::int32_t slot, const formats::Area&) override {
        note("areaSettingsApplied " + std::to_string(slot));
    }
    void zonesChanged(std::int32_t slot) override { note("zonesChanged " + std::to_string(slot)); }
    void unloadSlotContent(std::uint32_t area, std::int32_t scene, bool whole) override {
        note("unloadSlotContent " + std::to_string(area) + " " + std::to_string(scene) + (whole ? " whole" : " scene"));
    }
    void linkedSceneLoaded(std::uint32_t area, std::int32_t scene) override {
        note("linkedSceneLoaded " + std::to_string(area) + " " + std::to_string(scene));
    }
    void shopStockLoaded(const formats::Area&) override { note("shopStockLoaded"); }
    void areaColorsRefreshed(std::uint32_t area, const formats::Area&) override {
        note("areaColorsRefreshed " + std::to_string(area));
    }
    void releaseAreaScene() override { note("releaseAreaScene"); }
    // These two queries are not logged. They answer from the slot number, so slot 3 gives perso
    // 103 and item 203.
    std::int16_t persoIdBySlot(std::int32_t slot) override { return static_cast<std::int16_t>(100 + slot); }
    std::int16_t inventorySlotItem(std::int32_t slot) override { return static_cast<std::int16_t>(200 + slot); }
    void addSceneToActiveList(std::int32_t area) override { note("addSceneToActiveList " + std::to_string(area)); }
    void removeSceneFromActiveList(std::int32_t area) override {
        note("removeSceneFromActiveList " + std::to_string(area));
    }
    void activateSceneObject(std::int32_t object, std::int32_t area, std::int32_t slot, std::int32_t mode) override {
        note("activateSceneObject " + std::to_string(object) + " area " + std::to_string(area) + " slot " +
             std::to_string(slot) + " mode " + std::to_string(mode));
    }
    bool objectHasPlayerSlotFlags(std::int32_t, std::int32_t) override { return playerSlotFlags; }
    void startTransitionCamera(std::int32_t camera) override { note("startTransitionCamera " + std::to_string(camera)); }
    void flipActiveSceneOrder() override { note("flipActiveSceneOrder"); }
    void playAreaMusic(std::int16_t music, std::int32_t mode) override {
        note("playAreaMusic " + std::to_string(music) + " " + std::to_string(mode));
    }
    void activeAreaObjectListChanged(const formats::Area&) override { note("activeAreaObjectListChanged"); }

private:
    void note(std::string line) { calls.push_back(std::move(line)); }
};

}  // namespace velmora::testkit
