#pragma once

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "game/characters/perso.h"
#include "tests/game/crowd/crowd_fixture.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/opt_builder.h"

namespace velmora::game::crowd_testing {

// The host as a recording: the camera requests it was sent, the fades and the player's
// visibility, with a player of its own and a camera mode the test sets.
struct RecordingHost : TrafficCameraHost {
    Perso* playerRecord = nullptr;
    int slot = 3;
    int mode = 0;
    int area = 1;
    bool onLane = false;
    std::vector<CameraModeRequest> requests;
    std::vector<int> fades;
    std::vector<bool> visible;
    int ticks = 0;
    Vec3 offsets{};

    Perso* player() override { return playerRecord; }
    int activeSceneIndex() override { return playerRecord != nullptr ? slot : -1; }
    int cameraMode() override { return mode; }
    int activeSceneArea() override { return area; }
    int persoSceneArea(const Perso&) override { return area; }
    void setCameraMode(const CameraModeRequest& request) override {
        requests.push_back(request);
        mode = request.mode;
    }
    void setScreenFadeMode(int m) override { fades.push_back(m); }
    void setPlayerVisible(bool v) override { visible.push_back(v); }
    void offsetPlayerNode(const Vec3& offset) override {
        for (int k = 0; k < 3; ++k) offsets[k] += offset[k];
    }
    void dispatchObjectTick() override { ++ticks; }
    bool playerOnSpecialObject(const Vec3&) override { return onLane; }
};

// A flyer skin of two levels: a detailed root of size `size` and a plain one of the same size.
inline std::shared_ptr<const formats::ThreeDoModel> flyerModel(float size) {
    formats::ThreeDoModel model = testkit::makeModel({{"Coque", -1, 0, {0, 0, 0}, {0, 0, 0}},
                                                      {"Piedg", 0, 0, {-10, 6, 0}, {-10, 6, 0}},
                                                      {"Piedd", 0, 0, {10, 6, 0}, {10, 6, 0}},
                                                      {"CoqueLoin", -1, 0, {0, 0, 0}, {0, 0, 0}}});
    model.nodes[0].triangleCount = 8;
    model.nodes[0].value12 = std::bit_cast<std::uint32_t>(size);
    model.nodes[3].triangleCount = 2;
    model.nodes[3].value12 = std::bit_cast<std::uint32_t>(size);
    return std::make_shared<const formats::ThreeDoModel>(std::move(model));
}

inline constexpr float kMotoSize = 20.0f;
inline constexpr float kSliderSize = 40.0f;

// The yard's traffic loaded from its path file, with the vehicle and the "moto" skins and a
// recording host; no passers (no passer skin is enabled).
struct TrafficWorld : CrowdWorld {
    RecordingHost host;
    Perso player;
    formats::Area area;
    int draw = 0;

    explicit TrafficWorld(std::uint16_t vehicleMask = 1, std::uint16_t trafficMask = 1) {
        giveCatalogue();
        models.byName["moto.3DO"] = flyerModel(kMotoSize);
        models.byName["sli_fn.3DO"] = flyerModel(kSliderSize);
        crowd.randomOverride = [this](unsigned) { return draw; };
        crowd.host = &host;
        area.vehicleSkinMask = vehicleMask;
        area.trafficSkinMask = trafficMask;
        load();
    }

    bool load() {
        const std::vector<std::uint8_t> bytes = testkit::optBytes(testkit::yardTrafficPaths());
        crowd.releaseTraffic();
        return crowd.loadPathBytes("TRAJECTOIRES/YARD.OPT", bytes, area);
    }

    PasserSystem::Slot& slotOf(int object) {
        return crowd.slots[static_cast<std::size_t>(crowd.traffic[static_cast<std::size_t>(object)].slot)];
    }

    void steps(int n, float dt = 1.0f) {
        for (int i = 0; i < n; ++i) crowd.update(dt);
    }

    void seatPlayerNear(const PasserSystem::Vec3& p) {
        player.position = p;
        host.playerRecord = &player;
    }
};

}  // namespace velmora::game::crowd_testing
