#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/area_scene.h"
#include "formats/scx.h"
#include "formats/three_do.h"
#include "game/scene/asset_sources.h"
#include "game/scene/object_hooks.h"
#include "game/scene/path_hooks.h"
#include "game/scene/perso_hooks.h"
#include "game/scene/scene_graph.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/scx_builder.h"

// Fixtures for the scene graph and the scene objects: sources that serve models and
// scripts built in memory, load hooks that write one line per call, and area records with
// the names the asset steps read.
namespace velmora::game::fixtures {

using Calls = std::vector<std::string>;
using Model = std::shared_ptr<const formats::ThreeDoModel>;

// Models built in memory all have serial 0; the graph tells decors apart by serial.
inline Model share(formats::ThreeDoModel model) {
    static std::uint64_t next = 1u << 20;
    model.serial = ++next;
    return std::make_shared<const formats::ThreeDoModel>(std::move(model));
}

// A decor whose nodes are all roots, named in order.
inline Model flatDecor(const std::vector<std::string>& names) {
    std::vector<testkit::ModelNodeSpec> specs;
    for (const std::string& name : names) specs.push_back({name});
    return share(testkit::makeModel(specs));
}

inline std::string text(std::int64_t value) { return std::to_string(value); }

class MemoryModels {
public:
    std::map<std::string, Model, std::less<>> models;
    std::vector<std::string> asked;

protected:
    ModelResult serve(std::string_view name) {
        asked.emplace_back(name);
        const auto found = models.find(name);
        if (found == models.end()) return Error{"Memory: no model " + std::string(name)};
        return found->second;
    }
};

class MemoryDecors : public DecorSource, public MemoryModels {
public:
    ModelResult decor(std::string_view name) override { return serve(name); }
};

class MemoryMiscMeshes : public MiscMeshSource, public MemoryModels {
public:
    ModelResult miscMesh(std::string_view name) override { return serve(name); }
};

class MemoryObjectModels : public ObjectModelSource, public MemoryModels {
public:
    ModelResult object(std::string_view name) override { return serve(name); }
};

class MemoryScripts : public ScxSource {
public:
    std::map<std::string, std::shared_ptr<const formats::Scx>, std::less<>> scripts;

    ScxResult scx(std::string_view name) override {
        const auto found = scripts.find(name);
        if (found == scripts.end()) return Error{"Memory: no script " + std::string(name)};
        return found->second;
    }
    // Parses the bytes the test kit built, as the game's source would.
    void add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto parsed = formats::parseScx(bytes);
        if (parsed) scripts[name] = std::make_shared<const formats::Scx>(std::move(parsed).value());
    }
};

// The character, object and crowd sides of the loader in one recorder.
class RecordingLoadHooks : public PersoHooks, public ObjectHooks, public PathHooks {
public:
    explicit RecordingLoadHooks(Calls& out) : calls(out) {}

    void instantiate(std::uint32_t area, std::int32_t scene, bool withArea) override {
        calls.push_back("instantiate " + text(area) + " " + text(scene) + " " + text(withArea));
    }
    void instantiateSlot(std::int32_t slot, std::uint32_t area) override {
        calls.push_back("instantiateSlot " + text(slot) + " " + text(area));
    }
    void unloadScene(std::uint32_t area, std::int32_t scene, bool withArea) override {
        calls.push_back("unloadScene " + text(area) + " " + text(scene) + " " + text(withArea));
    }
    void entryFreed(std::int32_t entry) override { calls.push_back("entryFreed " + text(entry)); }
    void loadObjects(std::uint32_t area, std::int32_t scene, bool withArea) override {
        calls.push_back("loadObjects " + text(area) + " " + text(scene) + " " + text(withArea));
    }
    void loadSlot(std::int32_t slot, std::uint32_t area) override {
        calls.push_back("loadSlot " + text(slot) + " " + text(area));
    }
    void unloadObjects(std::uint32_t area, std::int32_t scene, bool withArea) override {
        calls.push_back("unloadObjects " + text(area) + " " + text(scene) + " " + text(withArea));
    }
    bool loadAnimationBank(const std::string& name) override {
        calls.push_back("loadAnimationBank " + name);
        return true;
    }
    bool loadScenePaths(const std::string& name, std::uint32_t area, const formats::Area&) override {
        calls.push_back("loadScenePaths " + name + " " + text(area));
        return true;
    }
    void freePersoControl() override { calls.push_back("freePersoControl"); }

    Calls& calls;
};

// An area record with the names the asset steps read; empty names skip their steps.
inline formats::Area areaRecord(std::string decor, std::string script = "", std::string navMap = "",
                                std::string sky = "", std::string crowdAnim = "", std::string paths = "") {
    formats::Area area;
    area.decorName = std::move(decor);
    area.scriptName = std::move(script);
    area.navMapName = std::move(navMap);
    area.skyName = std::move(sky);
    area.crowdAnimName = std::move(crowdAnim);
    area.pathsName = std::move(paths);
    return area;
}

// A graph with every hook, source and callable connected to recorders.
struct GraphRig {
    Calls calls;
    MemoryScripts scripts;
    MemoryDecors decors;
    MemoryMiscMeshes meshes;
    RecordingLoadHooks hooks{calls};
    SceneGraph graph;

    explicit GraphRig(ScriptHandlers* handlers = nullptr) : graph(scripts, handlers) {
        graph.decorSource = &decors;
        graph.miscMeshSource = &meshes;
        graph.persoHooks = &hooks;
        graph.objectHooks = &hooks;
        graph.pathHooks = &hooks;
        graph.navigationMapLoader = [this](const std::string& name, std::uint32_t area) {
            calls.push_back("navigationMap " + name + " " + text(area));
        };
        graph.effectsLoaded = [this](std::uint32_t area, const std::string& name, const formats::Scx&) {
            calls.push_back("effectsLoaded " + text(area) + " " + name);
        };
        graph.entryReleased = [this](std::uint32_t area) { calls.push_back("entryReleased " + text(area)); };
        graph.scriptSlotReleased = [this](std::int32_t slot) { calls.push_back("slotReleased " + text(slot)); };
        graph.objectActivated = [this](std::int32_t id) { calls.push_back("objectActivated " + text(id)); };
    }

    // Asset steps 1 to 8 of an area, as the scene slots run them.
    void load(std::uint32_t area, const formats::Area& record, std::int32_t slot = 0) {
        for (std::int32_t step = 1; step <= 8; ++step) graph.loadAssets(step, slot, area, record, nullptr);
    }
    // Only the decor and the chain (steps 1 and 2).
    void loadDecorOnly(std::uint32_t area, const std::string& decor) {
        formats::Area record = areaRecord(decor);
        graph.loadAssets(1, 0, area, record, nullptr);
        graph.loadAssets(2, 0, area, record, nullptr);
    }
};

}  // namespace velmora::game::fixtures
