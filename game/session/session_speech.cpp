#include <cstdio>

#include "game/session/game_session.h"

namespace velmora::game {

namespace {

// The animation track of a character's head node, when the head node was made from a node
// record of a model in the character's scene entry; none otherwise.
std::uint32_t headTrack(const PersoSystem& persos, const Perso& perso) {
    if (perso.rootNode < 0 || perso.entry < 0 || static_cast<std::size_t>(perso.entry) >= persos.graph.entries.size()) {
        return SpeechMorph::kNoTrack;
    }
    const SceneNodeTree& tree = persos.graph.entries[static_cast<std::size_t>(perso.entry)].tree;
    const std::int32_t head = perso.partNodes[kHeadPart];
    if (!tree.validNode(head)) return SpeechMorph::kNoTrack;
    const std::int32_t scene = tree.nodes[static_cast<std::size_t>(head)].model;
    if (scene < 0 || static_cast<std::size_t>(scene) >= tree.models.size() ||
        static_cast<std::size_t>(scene) >= tree.sceneBase.size()) {
        return SpeechMorph::kNoTrack;
    }
    const formats::ThreeDoModel* model = tree.models[static_cast<std::size_t>(scene)].get();
    const std::int64_t index = static_cast<std::int64_t>(head) - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (model == nullptr || index < 0 || static_cast<std::uint64_t>(index) >= model->nodes.size()) {
        return SpeechMorph::kNoTrack;
    }
    return model->nodes[static_cast<std::size_t>(index)].trackId();
}

// The game timer's time as World::elapsedTime gives it, read without the world's host
// interface.
std::uint32_t timerTime(const World& world) {
    if (world.clockFrozen) return static_cast<std::uint32_t>(world.clockBase);
    return static_cast<std::uint32_t>(world.clockNow) - static_cast<std::uint32_t>(world.clockBase);
}

}  // namespace

void GameSession::startTagSpeechMorph(std::span<const std::int32_t> operands, const vm::TagContext& context) {
    if (operands.size() < 3) return;
    const formats::SceneSpawn* spawn = slots.findSpawn(context.sceneSlot, operands[0]);
    if (spawn == nullptr || !PersoSystem::validSlot(spawn->slot)) return;
    // Two script operands make one 32-bit stream number; computed unsigned so that no
    // operand can overflow it.
    const std::uint32_t number =
        static_cast<std::uint32_t>(operands[2]) * 65536u + static_cast<std::uint32_t>(operands[1]);
    char name[16];
    std::snprintf(name, sizeof name, "%06x.3dm", number);
    dialogue.startSpeechMorph(spawn->slot, name);
}

void GameSession::updateSpeech() {
    if (speechMorph.character == -1) return;
    // A speaker looking at someone keeps its head out of the lip-sync pose, free for the
    // head turn.
    speechMorph.excludedTrack = SpeechMorph::kNoTrack;
    const int speaker = dialogue.speakerSlot;
    if (PersoSystem::validSlot(speaker)) {
        const Perso& perso = persos.persos[static_cast<std::size_t>(speaker)];
        if (perso.lookTarget != -1) speechMorph.excludedTrack = headTrack(persos, perso);
    }
    const auto now = static_cast<std::uint32_t>(world.elapsedTime());
    speechMorph.update(now);
    if (speechMorph.finished(now)) updater.dialogueLatch = 1;
}

GameSession::SpeechClock GameSession::speechClock() const {
    const std::uint32_t now = timerTime(world);
    SpeechClock clock;
    clock.playing = speechMorph.character != -1 && speechMorph.morph && speechMorph.morph->frameCount > 0 &&
                    !speechMorph.failed && !speechMorph.finished(now);
    // Unsigned, so a clock set back before the start reads far ahead rather than negative.
    clock.position = static_cast<double>(now - speechMorph.startTime) * 0.03;
    return clock;
}

}  // namespace velmora::game
