// Scene scripts read from arbitrary bytes, played by the scene graph under an arbitrary
// sequence of activations, bindings, resets, unloads and damage to the playing copies.
//
// Input: one byte n, then n operation bytes, then the bytes of an SCX file (both areas
// load the same script when it parses).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/area_scene.h"
#include "formats/scx.h"
#include "formats/three_do.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/script_handlers.h"

using namespace velmora;

namespace {

// Aborting is what makes libFuzzer record a broken invariant as a crash.
void check(bool condition) {
    if (!condition) std::abort();
}

// Hands out bytes of the operation part only; past its end every read gives zero, and more() is
// what ends the main loop.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    bool more() const { return pos_ < data_.size(); }
    std::uint8_t u8() { return pos_ < data_.size() ? data_[pos_++] : 0; }
    // Big-endian: the bytes 01 02 03 04 give 0x01020304.
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
        return v;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Answers every script name with the one parsed script, or an error for each request when parsing
// failed.
class OneScript : public game::ScxSource {
public:
    std::shared_ptr<const formats::Scx> script;
    game::ScxResult scx(std::string_view) override {
        if (!script) return Error{"no script"};
        return script;
    }
};

class Decors : public game::DecorSource {
public:
    // Each decor is three sibling nodes, floor, a node named after the request and a glass node
    // flagged as a mirror, with a serial that grows by one per load.
    game::ModelResult decor(std::string_view name) override {
        auto model = std::make_shared<formats::ThreeDoModel>();
        model->nodes.resize(3);
        model->nodes[0].name = "floor";
        model->nodes[1].name = std::string(name);
        model->nodes[2].name = "glass";
        model->nodes[2].flags = game::SceneGraph::kModelNodeMirror;
        model->nodes[0].nextSibling = 1;
        model->nodes[1].nextSibling = 2;
        model->topNode = 0;
        model->serial = ++serial;
        return std::shared_ptr<const formats::ThreeDoModel>(std::move(model));
    }
    std::uint64_t serial = 0;
};

// Answers play with results taken from the input: finished, running or failed.
class InputHandlers : public game::ScriptHandlers {
public:
    explicit InputHandlers(Reader& reader) : in(reader) {}
    // Draws from the same reader as the operations, so each played command consumes an operation
    // byte; picks 0-3 give 0, 4-6 give 1 and 7 gives 255.
    std::uint8_t play(formats::Scx&, formats::ScxObject&, formats::ScxCommand&, float) override {
        const std::uint8_t pick = in.u8() % 8;
        return pick < 4 ? 0 : pick < 7 ? 1 : 255;
    }
    Reader& in;
};

// Every binding points at an object of the script of an entry that holds its area.
void checkBindings(const game::SceneGraph& graph) {
    // Null bindings are allowed; any other binding must lie within the object array of a non-free
    // entry.
    for (const auto& binding : graph.bindings) {
        if (binding.object == nullptr) continue;
        bool inside = false;
        for (const auto& entry : graph.entries) {
            if (entry.state == game::SceneGraph::kEntryFree || !entry.scx || entry.scx->objects.empty()) continue;
            const formats::ScxObject* first = entry.scx->objects.data();
            // std::less gives a total order over pointers into unrelated arrays, where the
            // built-in < does not.
            const std::less<const formats::ScxObject*> before;
            if (!before(binding.object, first) && before(binding.object, first + entry.scx->objects.size())) {
                inside = true;
            }
        }
        check(inside);
    }
}

formats::ScxObject* pickObject(game::SceneGraph& graph, Reader& in) {
    // Only entries 0 and 1 are ever touched.
    auto& entry = graph.entries[in.u8() % 2];
    if (!entry.scx || entry.scx->objects.empty()) return nullptr;
    return &entry.scx->objects[in.u8() % entry.scx->objects.size()];
}

void damage(formats::ScxObject& object, Reader& in) {
    switch (in.u8() % 6) {
        // Each case corrupts one field of a playing object with input values, including steps and
        // states far out of range.
        case 0: object.step = in.u32(); break;
        case 1: object.state = static_cast<std::uint16_t>(in.u32()); break;
        // Links run from -2 to 9.
        case 2: object.link = static_cast<std::int32_t>(in.u8() % 12) - 2; break;
        case 3: object.editings[in.u8() % 4] = in.u8(); break;
        case 4:
            if (!object.commands.empty()) {
                // A command's next runs from -1 to one past the last command.
                object.commands[in.u8() % object.commands.size()].next =
                    static_cast<std::int32_t>(in.u8() % (object.commands.size() + 3)) - 1;
            }
            break;
        default:
            if (!object.steps.empty()) object.steps[in.u8() % object.steps.size()].parameterIndex = in.u32();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The operation part is capped by what follows the length byte: with data[0] = 10 and size 5,
    // it takes 4 bytes and the SCX file is empty.
    const std::size_t opsSize = std::min<std::size_t>(data[0], size - 1);
    Reader in(std::span<const std::uint8_t>(data + 1, opsSize));
    const std::span<const std::uint8_t> file(data + 1 + opsSize, size - 1 - opsSize);

    OneScript scripts;
    // When parsing fails, script stays null and every load below gets an error.
    if (auto parsed = formats::parseScx(file)) {
        scripts.script = std::make_shared<const formats::Scx>(std::move(parsed).value());
    }
    Decors decors;
    InputHandlers handlers(in);
    game::SceneGraph graph(scripts, &handlers);
    graph.decorSource = &decors;
    std::vector<std::int32_t> released;
    // Every released script slot must lie in 0..31.
    graph.scriptSlotReleased = [&released](std::int32_t slot) {
        check(slot >= 0 && slot < 32);
        released.push_back(slot);
    };

    formats::Area record;
    record.decorName = "DECOR";
    record.scriptName = "SCRIPT";
    // One area goes into both graph slots 1 and 2 with the same record.
    const auto load = [&](std::uint32_t area) {
        graph.loadAssets(1, 0, area, record, nullptr);
        graph.loadAssets(2, 0, area, record, nullptr);
    };
    load(1);
    load(2);

    while (in.more()) {
        // Areas run 1 to 3; only 1 and 2 are ever loaded.
        const std::int32_t area = 1 + in.u8() % 3;  // 3 has no entry
        switch (in.u8() % 10) {
            case 0:
                // The object id is the byte as a signed value, -128 to 127, and the third argument
                // runs from -2 to 33.
                graph.activateSceneObject(static_cast<std::int8_t>(in.u8()), area,
                                          static_cast<std::int32_t>(in.u8() % 36) - 2, in.u8() % 2);
                break;
            case 1:
                graph.bindObjectToNode(static_cast<std::int8_t>(in.u8()), area, in.u8(),
                                       static_cast<std::int32_t>(in.u8() % 36) - 2);
                break;
            // Steps of 0 to 31.875 in eighths.
            case 2: graph.update(static_cast<float>(in.u8()) / 8.0f); break;
            case 3: graph.resetObject(static_cast<std::int8_t>(in.u8()), area); break;
            case 4: graph.releaseBindings(static_cast<std::uint32_t>(area)); break;
            case 5:
                if (formats::ScxObject* object = pickObject(graph, in)) damage(*object, in);
                break;
            case 6:
                if (in.u8() % 2 == 0) {
                    graph.removeSceneFromActiveList(area);
                } else {
                    graph.addSceneToActiveList(area);
                }
                break;
            case 7:
                // The area is unloaded and at once loaded again.
                graph.unloadSlotContent(static_cast<std::uint32_t>(area), -1, in.u8() % 2 == 0);
                load(static_cast<std::uint32_t>(area));
                break;
            case 8: graph.setMirrorVisible(in.u8() % 2 == 0); break;
            default: {
                const auto& entry = graph.entries[in.u8() % 2];
                // Plays only when the entry's script has a camera with at least one editing.
                if (entry.scx && entry.scx->camera && !entry.scx->camera->editingList.empty()) {
                    const auto& editings = entry.scx->camera->editingList;
                    graph.playCameraEditing(*entry.scx->camera, editings[in.u8() % editings.size()],
                                            static_cast<float>(in.u8()));
                }
                break;
            }
        }
        // Checked after every operation, so the first one that breaks an invariant aborts.
        checkBindings(graph);
        // At most two scenes may be active at once.
        check(graph.activeChain.size() <= 2);
        if (const auto* mirror = graph.activeMirror()) {
            // An active mirror must name a valid node of its own entry's tree.
            const auto& tree = graph.entries[static_cast<std::size_t>(mirror->entry)].tree;
            check(tree.validNode(mirror->node));
        }
    }
    return 0;
}
