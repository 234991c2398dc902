// The character slots under an arbitrary sequence of loads, attaches, player switches,
// moves between the two scene entries, entry discards and reloads, placements, poses and
// render flags, with slot, entry, part and fire numbers that are often outside their
// tables. After every operation the slots must agree with the node trees and the bodies.
// Any crash, hang, out-of-bounds access or broken agreement is a finding.
//
// Input: operation bytes, each followed by the bytes its arguments take.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/empty_sources.h"
#include "formats/anim_bank.h"
#include "formats/area_scene.h"
#include "formats/three_do.h"
#include "fuzz/fuzz_support.h"
#include "game/characters/perso_system.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/world.h"
#include "vm/tag_vm.h"

using namespace velmora;
using namespace velmora::game;

namespace {

// Aborts on a broken rule, which the fuzzer reports as a finding.
void check(bool condition) {
    if (!condition) std::abort();
}

// Reads the operation stream in order; past the end every read gives 0, so a short tail still
// completes its last operation with zero arguments.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    bool more() const { return pos_ < data_.size(); }
    std::uint8_t u8() { return pos_ < data_.size() ? data_[pos_++] : 0; }
    // A number for a slot, entry, part or fire index: often inside its table, often at or
    // past its edges.
    std::int32_t pick() {
        static constexpr std::array<std::int32_t, 16> kEdges = {-1, -2, 0,   1,  2,  3,   4,     16,
                                                               17, 99, 100, 101, -100, 32767, -32768, 0x7FFFFFFF};
        const std::uint8_t b = u8();
        // A byte with its high bit set picks one of the sixteen edges by its low four bits;
        // otherwise its low three bits give 0 to 7. For example, 0x8F gives 0x7FFFFFFF and 0x2D
        // gives 5.
        return (b & 0x80) != 0 ? kEdges[b & 0x0F] : b & 0x07;
    }
    // The byte read as signed, times four: steps of 4 from -512 to 508.
    float value() { return static_cast<float>(static_cast<std::int8_t>(u8())) * 4.0f; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

using testkit::NoScripts;

using testkit::NoScenes;

// Answers every decor request with a new one-node model named after the request and carrying the
// next serial, so no two loads share a model.
class Decors : public DecorSource {
public:
    ModelResult decor(std::string_view name) override {
        auto model = std::make_shared<formats::ThreeDoModel>();
        model->nodes.resize(1);
        model->nodes[0].name = std::string(name);
        model->topNode = 0;
        model->serial = ++serial;
        return std::shared_ptr<const formats::ThreeDoModel>(std::move(model));
    }
    std::uint64_t serial = 0;
};

// "GUARD.3DO": two top nodes, a head, a hand with two fire nodes (one with its aim node).
class Models : public PersoModelSource {
public:
    // Builds the guard's node tree from name and parent pairs, chaining each child under its
    // parent through firstChild and nextSibling in table order.
    Models() {
        auto model = std::make_shared<formats::ThreeDoModel>();
        const std::array<std::pair<const char*, std::int32_t>, 7> nodes = {
            {{"Shadow", -1}, {"Corps", -1}, {"Tete", 1}, {"Maing", 1}, {"Tire1", 3}, {"Vise1", 3}, {"Tire2", 3}}};
        model->nodes.resize(nodes.size());
        std::array<std::int32_t, 7> lastChild{-1, -1, -1, -1, -1, -1, -1};
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            formats::Node& n = model->nodes[i];
            n.name = nodes[i].first;
            n.id = static_cast<std::uint32_t>(i);
            n.parent = nodes[i].second;
            // Node i sits at (0, -5i, i), so node 3 is at (0, -15, 3).
            n.offset = {0.0f, -5.0f * static_cast<float>(i), static_cast<float>(i)};
            n.position = n.offset;
            if (n.parent >= 0) {
                // lastChild holds each parent's latest child, so node 1 gets children 2 and 3, and
                // node 3 gets 4, 5 and 6.
                auto& last = lastChild[static_cast<std::size_t>(n.parent)];
                if (last < 0) {
                    model->nodes[static_cast<std::size_t>(n.parent)].firstChild = static_cast<std::int32_t>(i);
                } else {
                    model->nodes[static_cast<std::size_t>(last)].nextSibling = static_cast<std::int32_t>(i);
                }
                last = static_cast<std::int32_t>(i);
            }
        }
        // The loop links only nodes with a parent, so the two top nodes are chained here by hand.
        model->nodes[0].nextSibling = 1;
        model->nodes[1].triangleCount = 4;
        model->topNode = 0;
        model->touchSpheres = {{{0.0f, 10.0f, 0.0f}, 6.0f}};
        guard = std::move(model);
    }
    ModelResult model(std::string_view name) override {
        // Only this exact name resolves; any other, NONE.3DO among them, returns an error.
        if (name == "GUARD.3DO") return guard;
        return Error{"no model " + std::string(name)};
    }
    std::shared_ptr<const formats::ThreeDoModel> guard;
};

// What must hold between the slots, the node trees and the bodies.
void checkSlots(const PersoSystem& system, const SceneGraph& graph) {
    check(system.playerSlot == -1 || PersoSystem::validSlot(system.playerSlot));
    check(system.speechSlot == -1 || PersoSystem::validSlot(system.speechSlot));
    std::int32_t players = 0;
    for (std::size_t i = 0; i < system.persos.size(); ++i) {
        const Perso& p = system.persos[i];
        const auto slot = static_cast<std::int32_t>(i);
        // A free slot must own nothing: no root node, model or body.
        if (p.state == kPersoFree) {
            check(p.rootNode == -1 && p.model == nullptr && p.staticBodyIndex == -1 && p.bodyIndex == -1);
            continue;
        }
        if (slot == system.playerSlot) {
            ++players;
            // The player slot may not hold a static body.
            check(p.staticBodyIndex == -1);
        }
        // Only the player slot may have a bodyIndex set.
        check(p.bodyIndex == -1 || slot == system.playerSlot);
        if (p.staticBodyIndex != -1) {
            // The static body's entry must carry id slot + 1; for example, slot 0 owns id 1.
            check(system.bodies.entries[static_cast<std::size_t>(p.staticBodyIndex)].id == slot + 1);
        }
        // A slot without a root node has no tree to check.
        if (p.rootNode == -1) continue;
        // The entry must be 0 or 1 before it indexes graph.entries.
        check(p.entry == 0 || p.entry == 1);
        const SceneNodeTree& tree = graph.entries[static_cast<std::size_t>(p.entry)].tree;
        check(tree.validNode(p.rootNode));
        const SceneNode& root = tree.nodes[static_cast<std::size_t>(p.rootNode)];
        check(root.model == p.modelScene);
        // Attached: hanging in the drawn scene; loaded: in its own model scene.
        check(root.scene == (p.state == kPersoAttached ? 0 : p.modelScene));
        for (const std::int32_t part : p.partNodes) check(part == -1 || tree.validNode(part));
        for (const std::int32_t fire : p.fireNodes) check(fire == -1 || tree.validNode(fire));
    }
    // Only occupied slots are counted, so a set playerSlot must name an occupied slot.
    check(players == (system.playerSlot == -1 ? 0 : 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(std::span<const std::uint8_t>(data, size));

    World world{fuzzing::makeScenarioState()};
    vm::TagVm vm{world};
    NoScripts scripts;
    Decors decors;
    Models models;
    SceneGraph graph(scripts, nullptr);
    graph.decorSource = &decors;
    NoScenes scenes;
    SceneSlots slots(scenes, world.state, vm, nullptr);
    // Records of characters 1 to 7 in the first scene slot, as a loaded area leaves them.
    auto area = std::make_shared<formats::Area>();
    for (std::int16_t id = 1; id <= 7; ++id) {
        formats::ScenePerso character;
        character.id = id;
        character.modelName = id == 7 ? "NONE" : "GUARD";
        area->persos.push_back(character);
    }
    slots.slots[0].area = area;
    slots.slots[0].areaId = 1;
    PersoSystem system(graph, slots, world.state, models);
    // Registered after the system is built and before either scene entry is loaded.
    graph.persoHooks = &system;

    formats::Area record;
    record.decorName = "DECOR";
    // Calls loadAssets for the area with first argument 1 and then 2, both from the same record,
    // whose only field set is the decor name.
    const auto load = [&](std::uint32_t area) {
        graph.loadAssets(1, 0, area, record, nullptr);
        graph.loadAssets(2, 0, area, record, nullptr);
    };
    load(1);
    load(2);

    // A two-frame bank with one track, id 2, holding two rotation keys; operation 10 hands it to
    // setSpeechPose.
    auto bank = std::make_shared<formats::AnimBank>();
    bank->frameCount = 2;
    formats::AnimTrack track;
    track.id = 2;
    track.rotationKeys = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    bank->tracks.push_back(track);

    std::size_t operations = 0;
    // At most 511 operations run: the count is incremented before the test, so the 512th never
    // runs.
    while (in.more() && ++operations < 512) {
        // Every operation reads a slot byte first, even the ones that ignore it, so each operation
        // starts at a fixed place in its bytes.
        const std::int32_t slot = in.pick();
        switch (in.u8() % 16) {
            // One load in eight asks for NONE.3DO, which the model source refuses.
            case 0: system.load(slot, in.u8() % 8 == 0 ? "NONE.3DO" : "GUARD.3DO", in.pick()); break;
            case 1: system.attach(slot); break;
            case 2: system.detachFromScene(slot); break;
            case 3: system.unload(slot); break;
            case 4: system.activate(slot); break;
            case 5: {
                const std::uint8_t how = in.u8();
                // Bit 0 of how sets the fourth argument; the third is always false.
                system.moveModel(slot, in.pick(), false, (how & 1) != 0);
                break;
            }
            case 6: system.reinstallModel(slot); break;
            case 7: {
                const std::uint32_t area = 1 + in.u8() % 3;  // 3 has no entry
                // Unloads the area with -1 and true as the other arguments, then loads it again
                // half the time, so later operations may meet an area left empty.
                graph.unloadSlotContent(area, -1, true);
                if (in.u8() % 2 == 0) load(area);
                break;
            }
            case 8:
                switch (in.u8() % 5) {
                    case 0: system.setPosition(slot, {in.value(), in.value(), in.value()}, in.value()); break;
                    case 1: system.placeAtPosition(slot, {in.value(), in.value(), in.value()}, in.value()); break;
                    case 2: system.resetMovement(slot); break;
                    case 3: system.offsetNode(slot, {in.value(), in.value(), in.value()}); break;
                    default: system.setNodePosition(slot, {in.value(), in.value(), in.value()}); break;
                }
                break;
            case 9: {
                PersoSystem::FirePose fire;
                PersoSystem::HeadLookPose look;
                switch (in.u8() % 5) {
                    case 0: system.prepareRender(); break;
                    case 1: system.rootWorldRotation(slot); break;
                    case 2: system.firePose(slot, in.pick(), in.u8() % 2 == 0, fire); break;
                    case 3: system.prepareHeadLook(slot, in.pick(), look); break;
                    default:
                        system.partPosition(slot, in.pick());
                        system.polygonRadius(slot);
                        system.nodePosition(slot);
                        break;
                }
                break;
            }
            // Half the time the bank, otherwise a null pose.
            case 10: system.setSpeechPose(slot, in.u8() % 2 == 0 ? bank : nullptr); break;
            case 11:
                // swapSceneObject and resetScript both get picked numbers, and the area argument
                // runs from 1 to 3.
                system.swapSceneObject(slot, in.pick(), 1 + in.u8() % 3, in.pick());
                system.resetScript(in.pick());
                break;
            case 12:
                switch (in.u8() % 5) {
                    case 0: system.setModelSkipsRender(slot, in.u8() % 2 == 0); break;
                    case 1: system.setModelHiddenUnlessPinned(slot, in.u8() % 2 == 0); break;
                    case 2: system.setModelRenderSuppressed(slot, in.u8() % 2 == 0); break;
                    case 3: system.clearPartMatrix(slot, in.pick()); break;
                    default: system.pointHeadMatrix(slot); break;
                }
                break;
            case 13: system.entryFreed(in.pick()); break;
            case 14: {
                // Straight from the table, as a damaged or hostile record could name them.
                formats::SceneSpawn spawn;
                spawn.persoId = static_cast<std::int16_t>(in.pick());
                spawn.value = in.u8();
                std::vector<formats::SceneSpawn> spawns{spawn};
                // The area is either 1 or the all-ones 32-bit value, far from the areas loaded
                // above.
                system.instantiateSpawns(in.u8() % 2 == 0 ? 1u : 0xFFFFFFFFu, spawns);
                // Whatever persoId the spawn named, its slot must end up -1 or valid.
                check(spawns[0].slot == -1 || PersoSystem::validSlot(spawns[0].slot));
                if (in.u8() % 2 == 0) system.unloadSpawns(spawns);
                break;
            }
            default:
                // Operation 15 overwrites one of the nine orientation values of every slot,
                // occupied or free, with a value from -512 to 508.
                for (std::size_t i = 0; i < system.persos.size(); ++i) {
                    system.persos[i].orientation[in.u8() % 9] = in.value();
                }
                break;
        }
        // Checked after every operation, so a finding points at the operation that broke the
        // agreement.
        checkSlots(system, graph);
    }
    return 0;
}
