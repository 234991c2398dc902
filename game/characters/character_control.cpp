#include "game/characters/character_control.h"

#include <algorithm>
#include <cstddef>

namespace velmora::game {

namespace {

constexpr std::uint32_t kBlendMove = 0x8000;

}  // namespace

CharacterControl::CharacterControl(const formats::CtlFile& fileIn, AnimationState& animationIn, ControlHost& hostIn)
    : file(&fileIn), animation(&animationIn), host(&hostIn) {
    for (std::size_t i = 0; i < bindings.size(); ++i) bindings[i] = 1u << i;
    moveStates.reserve(fileIn.tables.size());
    for (const formats::CtlTable& table : fileIn.tables) {
        std::vector<MoveState>& states = moveStates.emplace_back();
        states.reserve(table.moves.size());
        for (const formats::CtlMove& move : table.moves) {
            states.push_back(MoveState{move.link, move.entryFrame(), move.blendFrames()});
        }
    }
}

CharacterControl::MoveState* CharacterControl::moveState(formats::CtlRef move) {
    if (move.table < 0 || move.move < 0) return nullptr;
    const auto t = static_cast<std::size_t>(move.table);
    const auto m = static_cast<std::size_t>(move.move);
    if (t >= moveStates.size() || m >= moveStates[t].size()) return nullptr;
    return &moveStates[t][m];
}

void CharacterControl::resetQueue() {
    *pollCounter = 0;
    queueCount = 1;
    queue[0] = kNeutralInput;
}

void CharacterControl::fullResetQueue() {
    resetQueue();
    std::fill(queue.begin() + 1, queue.end(), 0u);
}

void CharacterControl::resetSlot(bool takesInput) {
    queueCount = 0;
    latched.fill(0);
    clipLength = 0.0f;
    frame = 0.0f;
    previousFrame = 0.0f;
    current = {};
    previous = {};
    blendTarget = {};
    heldMove = {};
    holdCounter = 0;
    blendStartFrame = 0.0f;
    flags = takesInput ? (flags | kTakesInput) : (flags & ~kTakesInput);
    lastInput = 0;
}

bool CharacterControl::start(bool takesInput) {
    resetSlot(takesInput);
    const int table = file->firstTable();
    if (table < 0) return false;
    fullResetQueue();
    blendStartFrame = 1.0f;
    flags &= ~kInputSuppressed;
    lastInput = kNeutralInput;
    const formats::CtlRef move = file->startMove(table);
    if (!move.valid()) return false;
    if (!advance(formats::CtlRef{}, move, 1.0f)) return false;
    firstFrame = 1.0f;
    return true;
}

bool CharacterControl::startTable(int table) {
    fullResetQueue();
    blendStartFrame = 1.0f;
    flags &= ~kInputSuppressed;
    lastInput = kNeutralInput;
    if (table < 0) return false;
    const formats::CtlRef move = file->startMove(table);
    if (!move.valid()) return false;
    return advance(current, move, 1.0f);
}

void CharacterControl::queueActions(const std::vector<std::uint32_t>& codes, std::uint32_t mask) {
    const std::size_t count = std::min(codes.size(), kQueueSize);
    queueCount = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) queue[i] = codes[i] | mask;
}

void CharacterControl::resetControlSlot() {
    std::fill(queue.begin() + 1, queue.end(), 0u);
    queue[0] = kNeutralInput;
    lastInput = kNeutralInput;
    queueCount = 1;
    *pollCounter = 0;
    *resetCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(*resetCounter) + 1u);
}

void CharacterControl::setRenderEnabled(bool enabled) {
    if (enabled) {
        flags |= kRenderEnabled;
        return;
    }
    flags &= ~kRenderEnabled;
    resetControlSlot();
}

void CharacterControl::setHiddenArgument(bool shown) {
    flags = shown ? (flags & ~kInputSuppressed) : (flags | kInputSuppressed);
    *pollCounter = 0;
    queueCount = 1;
    queue[0] = kNeutralInput;
}

bool CharacterControl::setInterpolationFrames(std::uint16_t frames) {
    const MoveState* state = moveState(current);
    if (state == nullptr) return false;
    const formats::CtlMove* link = file->move(state->link);
    MoveState* linkState = moveState(state->link);
    if (link == nullptr || linkState == nullptr || (link->flags & kBlendMove) == 0) return false;
    linkState->blendFrames = frames;
    return true;
}

std::uint32_t CharacterControl::convertInput(std::uint32_t raw) const {
    if (raw == 0) return kNeutralInput;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if ((bindings[i] & raw) != 0) code |= 1u << i;
    }
    return code;
}

void CharacterControl::pushLatched(std::uint32_t code) {
    if (code == 0 || std::find(latched.begin(), latched.end(), code) != latched.end()) return;
    const auto free = std::find(latched.begin(), latched.end(), 0u);
    if (free != latched.end()) *free = code;
}

bool CharacterControl::clipIsFinished(formats::CtlRef move) const {
    const formats::CtlMove* m = file->move(move);
    return m != nullptr && m->combatMarker() == -1;
}

void CharacterControl::popQueue() {
    if (queueCount <= 0) return;
    const auto count = std::min(static_cast<std::size_t>(queueCount), kQueueSize);
    std::copy(queue.begin() + 1, queue.begin() + static_cast<std::ptrdiff_t>(count), queue.begin());
    --queueCount;
}

// Awaiting the move-graph walker.
bool CharacterControl::update() { return false; }

// Awaiting the move-graph walker.
bool CharacterControl::advance(formats::CtlRef, formats::CtlRef, float) { return false; }

}  // namespace velmora::game
