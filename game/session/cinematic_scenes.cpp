#include <array>
#include <memory>
#include <string>
#include <utility>

#include "formats/ctl.h"
#include "game/characters/animation_state.h"
#include "game/session/game_session.h"

namespace velmora::game {

namespace {

// The interface scene slots of the cinematic scenes: three fixed models, then the player.
struct FixedScene {
    std::int32_t slot;
    const char* model;
};
constexpr std::array<FixedScene, 3> kFixedScenes = {{{2, "setek.3DO"}, {3, "anneau.3DO"}, {4, "imager.3DO"}}};
constexpr std::int32_t kPlayerScene = 5;
constexpr const char* kAdventurePose = "F1AVNT.CTL";
// A table whose flag bit 0 is set holds the pose; its pose move has flag 0x20.
constexpr std::uint32_t kPoseTable = 0x1;
constexpr std::uint32_t kPoseMove = 0x20;

// The bank of the pose: the first move with the pose flag and a bank that exists, in the
// first table with the pose flag only.
const formats::AnimBank* poseBank(const formats::CtlFile& graph) {
    for (const formats::CtlTable& table : graph.tables) {
        if ((table.flags & kPoseTable) == 0) continue;
        for (const formats::CtlMove& move : table.moves) {
            if ((move.flags & kPoseMove) == 0 || move.bank < 0) continue;
            if (static_cast<std::size_t>(move.bank) >= graph.banks.size()) continue;
            return &graph.banks[static_cast<std::size_t>(move.bank)];
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace

void GameSession::loadCinematicScenes() {
    for (const FixedScene& scene : kFixedScenes) {
        auto model = objectModelSource.object(scene.model);
        if (!model) {
            fail(std::string("Scene ") + scene.model + ": " + model.error().message);
            continue;
        }
        uiScenes.load(scene.slot, std::move(model.value()));
    }
    loadAnimationFile(kAdventurePose);
}

void GameSession::releaseCinematicScenes() {
    for (const FixedScene& scene : kFixedScenes) uiScenes.release(scene.slot);
    uiScenes.release(kPlayerScene);
}

void GameSession::enableCinematicScene() { loop->cinematicScene = 1; }

void GameSession::loadAnimationFile(const std::string& name) {
    const Perso* player = persos.player();
    if (player == nullptr || !player->model) return;
    const std::string path = "ANIMS/" + name;
    auto bytes = files.read(path);
    if (!bytes) return fail(path + ": " + bytes.error().message);
    auto graphFile = formats::parseCtl(bytes.value());
    if (!graphFile) return fail(path + ": " + graphFile.error().message);
    const formats::AnimBank* bank = poseBank(graphFile.value());
    const std::shared_ptr<const formats::ThreeDoModel> model = player->model;
    uiScenes.load(kPlayerScene, model);
    SceneNodeTree* tree = uiScenes.tree(kPlayerScene);
    if (bank == nullptr || tree == nullptr) return;
    AnimationState animation(*model);
    animation.play(*bank);
    const std::int32_t first = tree->sceneBase.empty() ? 0 : tree->sceneBase.front();
    const std::size_t count = tree->nodes.size();
    for (std::size_t i = 0; i < animation.pose.matrices.size(); ++i) {
        const std::size_t node = static_cast<std::size_t>(first) + i;
        if (first < 0 || node >= count) break;
        tree->setRotation(static_cast<std::int32_t>(node), animation.pose.matrices[i]);
    }
}

}  // namespace velmora::game
