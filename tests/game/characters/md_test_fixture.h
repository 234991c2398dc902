/*
 * Builds a test world for the MD command handlers: a player in slot 3 with a move graph of
 * fourteen tables, control already started on a CharacterUpdater, and a host that logs each
 * request. LoggingCharacterHost turns every host call into a text entry and answers queries from
 * fields a test sets first. A test runs a command through run(), then compares host.joined(), the
 * player's fields or table() with what it expects. The MdContext shares the fixture's system,
 * host, updater and the updater's controller and MD state, so a handler's effects land where the
 * test reads them.
 */
#pragma once

// A player on a move graph with the tables the MD commands start, its updater, and a
// character host that writes down what the commands ask of the game.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/characters/character_updater.h"
#include "game/characters/md_commands.h"
#include "game/characters/perso_system.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game::testfix {

// Every overridden call appends one short text to log before it fills any out-parameter, and each
// query returns a field the test set beforehand; the bool answers default to false, so a command
// sees false unless a test sets one.
class LoggingCharacterHost : public CharacterHost {
public:
    // One entry per host call, in call order; joined() flattens it for a single comparison.
    std::vector<std::string> log;
    int camera = 5;  // any mode the commands do not test for
    int pivotBind = 0;
    // Copied into the index and distance out-parameters of findNearestSceneObject; its third float
    // parameter is never written.
    int foundObject = -1;
    float foundDistance = -1.0f;
    int moveResult = 0;
    bool nearbyAction = false;
    bool scenarioBlocks = false;
    bool sinkTakes = false;
    bool sliderReady = false;
    int mouseDx = 0;
    int mouseDy = 0;

    void add(const std::string& s) { log.push_back(s); }
    // Joins the entries with ';' and no separator at either end, e.g. the entries mouse and sneak
    // give "mouse;sneak"; an empty log gives an empty string.
    std::string joined() const {
        std::string out;
        for (const std::string& s : log) out += (out.empty() ? "" : ";") + s;
        return out;
    }

    int cameraMode() override { return camera; }
    int cameraPivotBindMode() override { return pivotBind; }
    // Logs only mode, duration, easing, targetArgA and eyeArgA; e.g. mode 18, duration 60, easing
    // 1 and both args 3 log as "camera 18 60 ease 1 on 3/3", so other request fields never show in
    // the log.
    void setCameraMode(const CameraModeRequest& r) override {
        std::ostringstream out;
        out << "camera " << r.mode << ' ' << r.duration << " ease " << r.easing << " on " << r.targetArgA << '/'
            << r.eyeArgA;
        add(out.str());
    }
    void mouseDeltas(int& dx, int& dy) override {
        add("mouse");
        dx = mouseDx;
        dy = mouseDy;
    }
    void sneakMode(Perso&) override { add("sneak"); }
    bool actionNearby(Perso&) override {
        add("nearby");
        return nearbyAction;
    }
    // The log keeps the previous index the search was asked to start after, so a test can tell one
    // search call from the next.
    void findNearestSceneObject(Perso&, int& index, float& distance, float&, int previous) override {
        add("search after " + std::to_string(previous));
        index = foundObject;
        distance = foundDistance;
    }
    int moveTowardSceneObject(Perso&, int object, int mode) override {
        add("approach " + std::to_string(object) + " mode " + std::to_string(mode));
        return moveResult;
    }
    void climbLedge(Perso&) override { add("climb"); }
    bool scenarioActive4() override {
        add("scenario");
        return scenarioBlocks;
    }
    void attachObjectRecord(Perso&, int object) override { add("attach " + std::to_string(object)); }
    void detachObjectRecord(Perso&, int object) override { add("detach " + std::to_string(object)); }
    void showObjectDescription(int object) override { add("describe " + std::to_string(object)); }
    bool putSink(Perso&) override {
        add("sink");
        return sinkTakes;
    }
    void spawnAttachedObject(Perso&) override { add("gun"); }
    bool prepareSlider(Perso&) override {
        add("prepare slider");
        return sliderReady;
    }
    void openSliderScreen(Perso&) override { add("open slider"); }
    void exitSlider(Perso&) override { add("exit slider"); }
    void showError(const char* text) override { add(std::string("error ") + text); }
    void displayTextMessage(int message) override { add("message " + std::to_string(message)); }
    void addZoneToScene(int address) override { add("zone " + std::to_string(address)); }
    void applyDefaultInputBindings() override { add("bindings"); }
    void suspendCameraUpdate() override { add("suspend camera"); }
};

// Members are built in declaration order after the PersoSystemFixture base: host and updater must
// exist before context, which binds references to updater.controller and updater.mdState.
struct MdFixture : PersoSystemFixture {
    static constexpr std::int32_t kPlayer = 3;
    // Tables the commands start; the first is the start table.
    static constexpr std::initializer_list<std::uint32_t> kTables{1,  2,  6,   7,   9,   43,  44,
                                                                  45, 140, 150, 164, 166, 400, 100};
    // Written into param2 of every move of every table, so the value does not depend on which
    // table the walker is in.
    static constexpr std::uint32_t kJumpFrames = 20;

    LoggingCharacterHost host;
    CharacterUpdater updater{system, host};
    std::shared_ptr<formats::ThreeDoModel> model = modelWithTracks({0});
    std::shared_ptr<formats::CtlFile> graph = graphWithTables(kTables);
    MdContext context{system, host, updater, updater.controller, updater.mdState};

    // param2 is set on the shared graph before startControl receives it; the slot is loaded
    // attached, given an animation over the one-track model and made the system's player before
    // control starts.
    MdFixture() {
        for (formats::CtlTable& table : graph->tables) {
            for (formats::CtlMove& move : table.moves) move.param2 = kJumpFrames;
        }
        Perso& p = loaded(kPlayer, kPersoAttached);
        p.animation = std::make_unique<AnimationState>(*model);
        p.gravity = 12.860892f;
        system.playerSlot = kPlayer;
        updater.startControl(kPlayer, graph, true);
        // Set after startControl, so this mode is the one the commands see, whatever startControl
        // left.
        p.mode = 1;
        PlayerController::InitStats stats;
        stats.speed = 100;
        updater.controller.initialize(p, 20.0f, stats);
    }

    Perso& player() { return slot(kPlayer); }
    // Runs one MD handler on the player with the shared context; results show in host.log, the
    // player's fields and table().
    void run(Md code) { runMdHandler(code, context, player()); }
    // The id of the table the player's walker is in; 0 without one.
    std::uint32_t table() {
        const Perso& p = slot(kPlayer);
        // No walker, or a negative current table index, reads as 0; otherwise the index goes
        // through the graph, e.g. index 0 gives id 1, the first of kTables.
        if (p.control == nullptr || p.control->current.table < 0) return 0;
        return graph->tables[static_cast<std::size_t>(p.control->current.table)].id;
    }
};

}  // namespace velmora::game::testfix
