// The player's step under an arbitrary sequence of MD commands (codes past the table
// included), controller updates with wild step times, walk cycles and animation frames,
// jump frame counts from 0 to the shooting marker, landings from any height, mode changes,
// free head look on any slot and text menu states. Any crash, hang, out-of-bounds access,
// or a jump launched from a move without a frame count is a finding.
//
// Input: operation bytes, each followed by the bytes its arguments take.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/empty_sources.h"
#include "formats/area_scene.h"
#include "fuzz/fuzz_support.h"
#include "game/characters/character_updater.h"
#include "game/characters/md_commands.h"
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

// Reads the operation stream in order and gives 0 once it runs out; FuzzHost reads from this same
// stream.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    bool more() const { return pos_ < data_.size(); }
    std::uint8_t u8() { return pos_ < data_.size() ? data_[pos_++] : 0; }
    // A float that is often ordinary and often at an edge.
    float real() {
        static constexpr std::array<float, 12> kEdges = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e30f, -1e30f,
                                                        1e-30f, 3.4028235e38f, INFINITY, NAN};
        const std::uint8_t b = u8();
        // Bytes below 128 give (b - 64) * 0.75, so 100 gives 27; the rest pick an edge by b % 12,
        // so 139 gives -1e30.
        if (b < 128) return static_cast<float>(static_cast<int>(b) - 64) * 0.75f;
        return kEdges[b % kEdges.size()];
    }
    std::int32_t integer() {
        static constexpr std::array<std::int32_t, 10> kEdges = {-1, 0, 1, 99, 100, 110, 200, 201, 0x7FFFFFFF,
                                                               -0x7FFFFFFF - 1};
        const std::uint8_t b = u8();
        // Bytes below 128 pass through as 0 to 127; the rest pick an edge by b % 10, so 200 gives
        // -1.
        if (b < 128) return b;
        return kEdges[b % kEdges.size()];
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

using testkit::NoScripts;

using testkit::NoScenes;

using testkit::NoModels;

// A host that finds objects and answers approaches from the input.
class FuzzHost : public CharacterHost {
public:
    // Every answer takes bytes from the operation stream, so how often the updater asks the host
    // shifts where the next operation is read.
    explicit FuzzHost(Reader& in) : in_(in) {}
    int cameraMode() override { return in_.u8() % 24; }
    void mouseDeltas(int& dx, int& dy) override {
        dx = in_.integer();
        dy = in_.integer();
    }
    // The index can be negative or huge and the distance NaN or infinite.
    void findNearestSceneObject(Perso&, int& index, float& distance, float&, int) override {
        index = in_.integer();
        distance = in_.real();
    }
    int moveTowardSceneObject(Perso&, int, int) override { return in_.integer(); }
    bool actionNearby(Perso&) override { return (in_.u8() & 1) != 0; }

private:
    Reader& in_;
};

// Moves the player's node through the character slots, as combat's host does.
class PlayerHost : public PlayerController::Host {
public:
    explicit PlayerHost(PersoSystem& system) : system_(system) {}
    void setCameraOffset(const PlayerController::CameraOffset&) override {}
    // Ignores the Perso it is given and always moves slot 2, the player slot set up below.
    void offsetNode(const Perso&, float dx, float dy, float dz) override { system_.offsetNode(2, {dx, dy, dz}); }

private:
    PersoSystem& system_;
};

// Fourteen move tables, each with one start move, and only table 1 has flag 1; operation 5 later
// rewrites that move's param2 in every table.
std::shared_ptr<formats::CtlFile> graph() {
    auto file = std::make_shared<formats::CtlFile>();
    for (std::uint32_t id : {1u, 2u, 6u, 7u, 9u, 43u, 44u, 45u, 140u, 150u, 164u, 166u, 400u, 100u}) {
        formats::CtlTable table;
        table.id = id;
        table.flags = id == 1 ? 1u : 0u;
        formats::CtlMove move;
        move.flags = formats::kCtlMoveStart;
        table.moves.push_back(move);
        file->tables.push_back(table);
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(std::span<const std::uint8_t>(data, size));

    World world{fuzzing::makeScenarioState()};
    vm::TagVm vm{world};
    NoScripts scripts;
    SceneGraph sceneGraph(scripts, nullptr);
    NoScenes scenes;
    SceneSlots slots(scenes, world.state, vm, nullptr);
    NoModels models;
    PersoSystem system(sceneGraph, slots, world.state, models);
    FuzzHost host(in);
    CharacterUpdater updater(system, host);

    // Slot 2 is made an attached player by hand, with a one-node model and its own animation
    // state, without going through a load.
    constexpr std::int32_t kPlayer = 2;
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->nodes.resize(1);
    model->topNode = 0;
    Perso& player = system.persos[kPlayer];
    player.state = kPersoAttached;
    player.model = model;
    player.animation = std::make_unique<AnimationState>(*model);
    player.gravity = 12.860892f;
    system.playerSlot = kPlayer;
    auto moves = graph();
    updater.startControl(kPlayer, moves, true);
    player.mode = 1;
    PlayerController::InitStats stats;
    // Initialized with 20 and default stats; operation 6 repeats this with picked stats and a wild
    // value.
    updater.controller.initialize(player, 20.0f, stats);
    // One context shared by every MD handler call, bundling the system, the host, the updater, its
    // controller and its MD state.
    MdContext context{system, host, updater, updater.controller, updater.mdState};

    PlayerHost playerHost(system);
    for (int ops = 0; in.more() && ops < 4096; ++ops) {
        switch (in.u8() % 12) {
            case 0: {
                const Md code = in.u8() % 70;
                // Copied before the handler runs so the launch can be compared bit for bit; memcmp
                // also lets an unchanged NaN compare equal.
                const std::array<float, 3> launchBefore = updater.mdState.jumpVelocity;
                runMdHandler(code, context, player);
                // A move without a frame count starts no jump and leaves the launch alone.
                if ((code == 14 || code == 15) && updater.mdState.jumpFrames == 0) {
                    check(std::memcmp(&launchBefore, &updater.mdState.jumpVelocity, sizeof launchBefore) == 0);
                }
                break;
            }
            // The step time comes from real(), so zero, negative, huge, infinite and NaN steps all
            // occur.
            case 1: updater.controller.update(player, in.real(), playerHost); break;
            case 2:
                updater.controller.cycleFrames = in.real();
                player.animation->frame = in.real();
                player.animation->previousFrame = in.real();
                break;
            case 3:
                player.floorHeight = in.real();
                player.sphereMaxY = in.real();
                // Together with any floor and sphere heights, airState 0 to 4 sets up landings
                // from any height.
                player.airState = in.u8() % 5;
                break;
            case 4: updater.update(); break;
            case 5: {
                static constexpr std::array<std::uint32_t, 6> kFrames = {0, 1, 2, 41, 0x80000000u, 0xFFFFFFFFu};
                // One of six frame counts, chosen by byte % 6, written into param2 of every
                // table's start move.
                const std::uint32_t frames = kFrames[in.u8() % kFrames.size()];
                for (formats::CtlTable& table : moves->tables) table.moves[0].param2 = frames;
                break;
            }
            case 6:
                stats.speed = in.integer();
                stats.jump = in.integer();
                stats.statSource = in.integer();
                stats.variant = in.u8() % 8;
                updater.controller.initialize(player, in.real(), stats);
                break;
            case 7: player.mode = in.u8() % 20; break;
            case 8: updater.freeHeadLook(player, in.integer()); break;
            case 9:
                // Menu state and choice can be negative or extreme before dialogueMenu runs.
                updater.menuState = in.integer();
                updater.menuChoice = in.integer();
                updater.dialogueMenu();
                break;
            case 10:
                player.heldObject = (in.u8() & 1) != 0 ? 5 : -1;
                player.heading = in.real();
                break;
            default:
                updater.frameDelta = in.real();
                // If the player has lost its control, control is started again with the same
                // moves, so later operations have a controller to drive.
                if (player.control == nullptr) updater.startControl(kPlayer, moves, true);
                break;
        }
        // The MD queue must never grow past its capacity.
        check(updater.mdQueue.codes.size() <= MdQueue::kCapacity);
        const float pitch = updater.controller.viewPitch;
        // Written as negated comparisons so that a NaN pitch passes, while an infinite or finite
        // pitch beyond 45 either way fails.
        check(!(pitch > 45.0f) && !(pitch < -45.0f));
    }
    return 0;
}
