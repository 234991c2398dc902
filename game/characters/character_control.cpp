/*
 * Drives one character through the move graph of a control file and keeps the animation and host
 * in step with it. Per-move mutable data (link, entry frame, blend frames) is copied at
 * construction, so return links and interpolation changes rewrite the copies, not the file. update
 * polls and converts input, handles holds, latched keys and immediate actions, and queues input
 * codes. It then applies per-step effects and either moves on through advance or just animates.
 * advance walks link and blend chains, bounded by the move count, then applies leave and entry
 * effects, finishes the old clip with a frame carry, sets up a plain clip or a cross-fade, and
 * advances the animation once. The poll and reset counters are reached through pointers.
 */
#include "game/characters/character_control.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/characters/animation_state.h"
#include "game/characters/control_host.h"

namespace velmora::game {

namespace {

// As a findChild mask this skips that flag test altogether.
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

// Bits of a move's flag word.
constexpr std::uint32_t kContinueAtEnd = 0x1;
constexpr std::uint32_t kLinkMove = 0x2;
constexpr std::uint32_t kDuringBlend = 0x4;
constexpr std::uint32_t kQueueScan = 0x8;
constexpr std::uint32_t kScript = 0x10;
constexpr std::uint32_t kSpreadRotation = 0x40;
constexpr std::uint32_t kSpreadTranslation = 0x80;
constexpr std::uint32_t kRotationAtOnce = 0x100;
constexpr std::uint32_t kTranslationAtOnce = 0x200;
constexpr std::uint32_t kInterruptible = 0x400;
constexpr std::uint32_t kReturnLink = 0x800;
// update queues input only while some child of the current move accepts it, unless this bit is
// clear.
constexpr std::uint32_t kQueueIfAccepted = 0x1000;
constexpr std::uint32_t kSearchGlobals = 0x2000;
constexpr std::uint32_t kGlobalMove = 0x4000;
constexpr std::uint32_t kBlendMove = 0x8000;
// The blend's entry frame is taken from the relative position reached in the clip being left.
constexpr std::uint32_t kSyncEntry = 0x10000;
constexpr std::uint32_t kFullBlend = 0x20000;
constexpr std::uint32_t kClearOnOwnKey = 0x40000;
constexpr std::uint32_t kExactKey = 0x80000;
constexpr std::uint32_t kPopOnEntry = 0x100000;
constexpr std::uint32_t kScriptEveryStep = 0x200000;
constexpr std::uint32_t kPopOnLeave = 0x400000;
constexpr std::uint32_t kPopAfterFirstFrame = 0x800000;
constexpr std::uint32_t kResetOnEntry = 0x1000000;
constexpr std::uint32_t kResetOnLeave = 0x4000000;
constexpr std::uint32_t kRestartTarget = 0x8000000;
constexpr std::uint32_t kClearLastInput = 0x10000000;
constexpr std::uint32_t kKeepQueueHead = 0x20000000;
constexpr std::uint32_t kLatchKey = 0x40000000;
constexpr std::uint32_t kBeforeEnd = 0x80000000;

// Bit of the second flag word: scan the children from last to first.
constexpr std::uint16_t kChildrenBackwards = 0x20;

// Rounds of exact subtraction the clip-end carry makes before it reduces the rest in one
// go: a step carries over one or two clips, damaged frame counters carry millions.
constexpr int kCarryRounds = 64;

// Bits 12..15 of the second flag word, 0..15, passed to setAnimation.
std::uint32_t playbackStep(const formats::CtlMove& move) { return (move.secondFlags() >> 12) & 0xFu; }

std::array<float, 3> scaled(const std::array<float, 3>& v, float by) { return {v[0] * by, v[1] * by, v[2] * by}; }

}  // namespace

CharacterControl::CharacterControl(const formats::CtlFile& fileIn, AnimationState& animationIn, ControlHost& hostIn)
    : file(&fileIn), animation(&animationIn), host(&hostIn), chainLimit_(fileIn.moveCount()) {
    // Identity bindings: code bit i is set by raw bit i until the bindings change.
    for (std::size_t i = 0; i < bindings.size(); ++i) bindings[i] = 1u << i;
    // One MoveState per move, in file order, so moveState(ref) indexes [table][move] exactly like
    // the file.
    moveStates.reserve(fileIn.tables.size());
    for (const formats::CtlTable& table : fileIn.tables) {
        std::vector<MoveState>& states = moveStates.emplace_back();
        states.reserve(table.moves.size());
        for (const formats::CtlMove& move : table.moves) {
            states.push_back(MoveState{move.link, move.entryFrame(), move.blendFrames()});
        }
    }
}

// Negative or out-of-range references give nullptr, which callers treat as an invalid move.
CharacterControl::MoveState* CharacterControl::moveState(formats::CtlRef move) {
    if (move.table < 0 || move.move < 0) return nullptr;
    const auto t = static_cast<std::size_t>(move.table);
    const auto m = static_cast<std::size_t>(move.move);
    if (t >= moveStates.size() || m >= moveStates[t].size()) return nullptr;
    return &moveStates[t][m];
}

// The queue goes back to a single neutral entry. Later slots keep old values, which fullResetQueue
// zeroes.
void CharacterControl::resetQueue() {
    *pollCounter = 0;
    queueCount = 1;
    queue[0] = kNeutralInput;
}

void CharacterControl::fullResetQueue() {
    resetQueue();
    std::fill(queue.begin() + 1, queue.end(), 0u);
    flags &= ~kInputSuppressed;
    lastInput = kNeutralInput;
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
    // A cross-fade left running would keep the new move's per-step effects off and, at its
    // end, enter a target that no longer exists.
    flags &= ~kBlending;
    // Sets or clears kTakesInput from the argument, leaving the other flags as resetSlot left
    // them.
    flags = takesInput ? (flags | kTakesInput) : (flags & ~kTakesInput);
    lastInput = 0;
}

// Fails when the file has no first table or start move. firstFrame is set only after the first
// entry, and every later entry resets frame to it.
bool CharacterControl::start(bool takesInput) {
    resetSlot(takesInput);
    const int table = file->firstTable();
    if (table < 0) return false;
    fullResetQueue();
    blendStartFrame = 1.0f;
    const formats::CtlRef move = file->startMove(table);
    if (!move.valid()) return false;
    if (!advance(formats::CtlRef{}, move, 1.0f)) return false;
    firstFrame = 1.0f;
    return true;
}

bool CharacterControl::startTable(int table) {
    fullResetQueue();
    blendStartFrame = 1.0f;
    if (table < 0) return false;
    const formats::CtlRef move = file->startMove(table);
    if (!move.valid()) return false;
    // Enters from the current move, so that move's leave effects still apply.
    return advance(current, move, 1.0f);
}

// At most kQueueSize codes are taken and the rest are dropped. The mask is ORed into each.
void CharacterControl::queueActions(const std::vector<std::uint32_t>& codes, std::uint32_t mask) {
    const std::size_t count = std::min(codes.size(), kQueueSize);
    queueCount = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) queue[i] = codes[i] | mask;
}

// Also bumps the shared reset counter through an unsigned add, so it wraps instead of overflowing.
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
    // Turning rendering off also resets the control slot.
    resetControlSlot();
}

void CharacterControl::setHiddenArgument(bool shown) {
    flags = shown ? (flags & ~kInputSuppressed) : (flags | kInputSuppressed);
    *pollCounter = 0;
    queueCount = 1;
    queue[0] = kNeutralInput;
}

// Only changes the blend frames of the move the current move links to, and only when that move is
// a blend move. The change persists in the copy for every later blend using it.
bool CharacterControl::setInterpolationFrames(std::uint16_t frames) {
    const MoveState* state = moveState(current);
    if (state == nullptr) return false;
    const formats::CtlMove* link = file->move(state->link);
    MoveState* linkState = moveState(state->link);
    if (link == nullptr || linkState == nullptr || (link->flags & kBlendMove) == 0) return false;
    linkState->blendFrames = frames;
    return true;
}

// Raw 0 gives the neutral code. Otherwise code bit i is set when raw shares any bit with
// bindings[i]. A nonzero raw that matches no binding gives 0, not neutral.
std::uint32_t CharacterControl::convertInput(std::uint32_t raw) const {
    if (raw == 0) return kNeutralInput;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if ((bindings[i] & raw) != 0) code |= 1u << i;
    }
    return code;
}

// Zero and duplicate codes are ignored. When every latch slot is taken the code is dropped.
void CharacterControl::pushLatched(std::uint32_t code) {
    if (code == 0 || std::find(latched.begin(), latched.end(), code) != latched.end()) return;
    const auto free = std::find(latched.begin(), latched.end(), 0u);
    if (free != latched.end()) *free = code;
}

bool CharacterControl::clipIsFinished(formats::CtlRef move) const {
    const formats::CtlMove* m = file->move(move);
    return m != nullptr && m->combatMarker() == -1;
}

// Shifts entries down by one. The last used slot keeps its old value.
void CharacterControl::popQueue() {
    if (queueCount <= 0) return;
    const auto count = std::min(static_cast<std::size_t>(queueCount), kQueueSize);
    std::copy(queue.begin() + 1, queue.begin() + static_cast<std::ptrdiff_t>(count), queue.begin());
    --queueCount;
}

const formats::AnimBank* CharacterControl::bankOf(const formats::CtlMove* move) const {
    if (move == nullptr || move->bank < 0 || static_cast<std::size_t>(move->bank) >= file->banks.size()) return nullptr;
    return &file->banks[static_cast<std::size_t>(move->bank)];
}

// Clamped so indexing with it stays inside the queue even when queueCount is out of range.
std::int32_t CharacterControl::queued() const {
    return std::clamp(queueCount, std::int32_t{0}, static_cast<std::int32_t>(kQueueSize));
}

// Key bits 0..14 must all be in the input, and key bits 15..28 name input bits that must be
// absent. Key 0x20003 needs bits 0 and 1 and forbids bit 2, so 0x3 matches while 0x7 and 0x1 do
// not. Key 0x80000000 has empty fields and matches any input up to 0x2000.
bool CharacterControl::compatible(std::uint32_t key, std::uint32_t input) const {
    if ((((key >> 15) & 0x3FFFu) & input) != 0) return false;
    if ((key & 0x7FFFu & ~input) != 0) return false;
    if (key == 0x80000000u && input > 0x2000u) return false;
    return true;
}

bool CharacterControl::keyMatches(const formats::CtlMove& move, std::uint32_t code) const {
    if ((move.flags & kExactKey) != 0) return move.inputKey == code;
    return compatible(move.inputKey, code);
}

// Both bounds 0 means no window. Otherwise the window must overlap this step's frames and must
// either have begun by previousFrame or ended by frame. With s = 10 and e = 20: previous 12 and
// frame 13 pass, previous 8 and frame 12 fail, previous 18 and frame 22 pass.
bool CharacterControl::windowPasses(const formats::CtlMove& move) const {
    const float s = move.windowStart;
    const float e = move.windowEnd;
    if (s == 0.0f && e == 0.0f) return true;
    return s <= frame && previousFrame <= e && !(s > previousFrame && e > frame);
}

// Without the level filter the first fitting candidate wins. With it, a candidate at exactly level
// wins at once. Otherwise the highest level at or below level wins, and ties keep the earlier one.
// Globals are searched only when no child fits.
formats::CtlRef CharacterControl::findChild(formats::CtlRef from, std::uint32_t code, std::uint32_t maskA,
                                            std::uint32_t maskB, bool windowTest) const {
    const formats::CtlMove* source = moveOf(from);
    if (source == nullptr) return {};
    const bool levelFilter = (flags & kLevelFilter) != 0;
    formats::CtlRef best;
    std::uint16_t bestLevel = 0;
    // True when the candidate settles the choice at once.
    auto consider = [&](formats::CtlRef ref, const formats::CtlMove& m) {
        if (!levelFilter) {
            best = ref;
            return true;
        }
        if (m.level() == level) {
            best = ref;
            return true;
        }
        if (!best.valid() || m.level() > bestLevel) {
            best = ref;
            bestLevel = m.level();
        }
        return false;
    };

    const auto& children = source->children;
    const bool backwards = (source->secondFlags() & kChildrenBackwards) != 0;
    for (std::size_t k = 0; k < children.size(); ++k) {
        // Child indexes refer to the same table as the source move.
        const formats::CtlRef ref{from.table, children[backwards ? children.size() - 1 - k : k]};
        const formats::CtlMove* m = moveOf(ref);
        if (m == nullptr) continue;
        if (levelFilter && m->level() > level) continue;
        if (m->inputKey == 0) continue;
        if (maskA != kAll && (m->flags & maskA) == 0) continue;
        if (maskB != kAll && (m->flags & maskB) == 0) continue;
        if (windowTest && !windowPasses(*m)) continue;
        if (!keyMatches(*m, code)) continue;
        if (consider(ref, *m)) return best;
    }
    if (best.valid()) return best;

    // The global search uses the current move's table, not the table of from, and requires
    // kSearchGlobals on the source.
    if ((source->flags & kSearchGlobals) == 0 || moveOf(current) == nullptr) return {};
    const auto& moves = file->tables[static_cast<std::size_t>(current.table)].moves;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const formats::CtlMove& m = moves[i];
        if ((m.flags & kGlobalMove) == 0 || m.inputKey == 0) continue;
        if (levelFilter && m.level() > level) continue;
        if (windowTest && !windowPasses(m)) continue;
        if (!keyMatches(m, code)) continue;
        if (consider({current.table, static_cast<std::int32_t>(i)}, m)) return best;
    }
    return best;
}

void CharacterControl::queueMessage(const formats::CtlMove& move) {
    // An empty script or "none" sends nothing.
    if (move.script.empty() || move.script == "none") return;
    host->script(move.script);
}

// The input is always read. The poll that brings the shared counter to kPollsPerStep resets it to
// 0 and returns false, which ends update's poll loop before that input is used.
bool CharacterControl::pollInputRepeat(std::uint32_t& out) {
    out = host->pollInput();
    const auto c = static_cast<std::int32_t>(static_cast<std::uint32_t>(*pollCounter) + 1u);
    *pollCounter = c < kPollsPerStep ? c : 0;
    return c < kPollsPerStep;
}

void CharacterControl::applyRotationBlock(const formats::CtlMove& move, bool perFrame) {
    if ((flags & kFrozen) != 0) return;
    if (perFrame) {
        host->rotatePerFrame(move.rotation);
    } else {
        host->addRotation(move.rotation);
    }
}

// Applied in this order, so a latch is pushed after any queue pop or reset.
void CharacterControl::entryQueueEffects(const formats::CtlMove& move) {
    if ((move.flags & kClearLastInput) != 0) lastInput = 0;
    if ((move.flags & kPopOnEntry) != 0) popQueue();
    if ((move.flags & kResetOnEntry) != 0) resetQueue();
    if ((move.flags & kLatchKey) != 0) pushLatched(move.inputKey);
}

// Steps are counted across a whole chain. More than the move count means a cycle and sets
// kChainError. A missing state or an invalid link fails without setting an error.
bool CharacterControl::followLink(formats::CtlRef& move, std::size_t& steps) {
    if (++steps > chainLimit_) {
        error = kChainError;
        return false;
    }
    const MoveState* state = moveState(move);
    if (state == nullptr || moveOf(state->link) == nullptr) return false;
    move = state->link;
    return true;
}

// A link move is resolved to the end of its chain first, and then dropPrevious no longer applies.
bool CharacterControl::setMove(formats::CtlRef move, float startFrame, bool dropPrevious) {
    error = {};
    const formats::CtlMove* m = moveOf(move);
    if (m == nullptr) return false;
    if ((m->flags & kLinkMove) != 0) {
        std::size_t steps = 0;
        while ((moveOf(move)->flags & kLinkMove) != 0) {
            if (!followLink(move, steps)) return false;
        }
        dropPrevious = false;
    }
    fullResetQueue();
    blendStartFrame = 1.0f;
    flags |= kMovePlaced;
    if (dropPrevious) {
        current = {};
        previous = {};
        // The move the fade came from is gone, so the fade is too: the placed move runs its
        // every-step script and ends through its own link, not into the fade's target.
        flags &= ~kBlending;
        blendTarget = {};
        return advance({}, move, startFrame);
    }
    // previous is set only after a successful entry, to the move left.
    const formats::CtlRef former = current;
    if (!advance(current, move, startFrame)) return false;
    previous = former;
    return true;
}

// kFollowingLink is set only while advanceMove runs and is cleared even when it fails.
bool CharacterControl::advance(formats::CtlRef from, formats::CtlRef to, float startFrame) {
    error = {};
    flags |= kFollowingLink;
    const bool entered = advanceMove(from, to, startFrame);
    flags &= ~kFollowingLink;
    return entered;
}

bool CharacterControl::advanceMove(formats::CtlRef from, formats::CtlRef to, float startFrame) {
    const bool frozen = (flags & kFrozen) != 0;
    if (moveOf(to) == nullptr) return false;
    const formats::CtlMove* left = moveOf(from);
    if (left == nullptr) from = {};

    // Links, blends and return links, each chain bounded by the graph's move count.
    std::size_t steps = 0;
    for (bool firstPass = true;; firstPass = false) {
        // Counts consecutive entries of a move into itself (1, 2, 3...), wrapping through unsigned
        // arithmetic. It is zeroed while input is suppressed or rendering is enabled.
        repeatCount = to == from ? static_cast<std::int32_t>(static_cast<std::uint32_t>(repeatCount) + 1u) : 0;
        if ((flags & (kInputSuppressed | kRenderEnabled)) != 0) repeatCount = 0;
        // With nothing being left there is nothing to fade from, so leading blend moves are
        // skipped.
        if (left == nullptr) {
            while ((moveOf(to)->flags & kBlendMove) != 0) {
                if (!followLink(to, steps)) return false;
            }
        } else if (firstPass) {
            if ((left->flags & kPopOnLeave) != 0) popQueue();
            if ((left->flags & kResetOnLeave) != 0) resetQueue();
            if ((left->flags & kRotationAtOnce) != 0) applyRotationBlock(*left, false);
            if ((left->flags & kTranslationAtOnce) != 0 && !frozen) host->translate(left->translation);
        }
        const formats::CtlMove& entering = *moveOf(to);
        if ((entering.flags & kScript) != 0) queueMessage(entering);
        entryQueueEffects(entering);
        // Every return-link move in the chain is made to return to the original move being left,
        // since from stays the same across passes.
        if ((entering.flags & kReturnLink) != 0) moveState(to)->link = from;
        // The chain continues through link moves and from a blend into a blend. The start frame
        // becomes the passing move's entry frame.
        if ((entering.flags & kLinkMove) != 0 ||
            (left != nullptr && (left->flags & kBlendMove) != 0 && (entering.flags & kBlendMove) != 0)) {
            startFrame = moveState(to)->entryFrame;
            if (!followLink(to, steps)) return false;
            continue;
        }
        break;
    }
    const formats::CtlMove& target = *moveOf(to);

    // The clip being left: finished when the counter has passed its end.
    float carry = 0.0f;
    float fadeFrom = frame;
    // The old clip counts as finished when the frame passed its length, or reached it exactly when
    // finishOnExactEnd is set.
    if (clipLength < frame || (clipLength == frame && finishOnExactEnd != 0)) {
        const formats::CtlMove* shown = moveOf(current);
        // A plain move without a bank never bound a clip: there is nothing to finish.
        const bool bankless = shown != nullptr && (shown->flags & kBlendMove) == 0 && bankOf(shown) == nullptr;
        if (left != nullptr && !frozen && !bankless) {
            const bool driven = shown != nullptr && shown->combatMarker() == -1;
            if (!driven) host->finishShootRequest();
            AnimationState::Displacement d{};
            if (!animation->finishObject(driven, d, [this] { host->finishAttackAnimation(); })) return false;
            if (!driven) host->finishMoved(d);
        }
        // Frames beyond the end carry into the new clip. With length 30 and frame 33, span 29 and
        // carry 32 give 3. Frame 70 gives 69, 40, then 11. After 64 rounds fmod reduces the rest.
        if (clipLength > 1.0f) {
            const float span = clipLength - 1.0f;
            carry = frame - 1.0f;
            if (!std::isfinite(carry)) carry = 0.0f;
            for (int i = 0; i < kCarryRounds && carry >= span; ++i) carry -= span;
            if (carry >= span) carry = std::fmod(carry, span);
        }
        fadeFrom = clipLength;
    }
    const float newStart = startFrame + carry;
    float shownStart = newStart;

    // Binds the move's bank, if it has one, and takes its length. A move without a bank gets
    // length 0.
    auto bindPlain = [&](formats::CtlRef move) {
        const formats::CtlMove& m = *moveOf(move);
        const formats::AnimBank* bank = bankOf(&m);
        current = move;
        if (!frozen && bank != nullptr) {
            host->animationSet();
            animation->setAnimation(*bank, playbackStep(m));
        }
        clipLength = bank != nullptr ? static_cast<float>(animation->animationLength(*bank)) : 0.0f;
    };
    // The move whose bank a blend into `move` shows: the end of its links and blends.
    auto shownMove = [&](formats::CtlRef move, formats::CtlRef& out) {
        std::size_t blendSteps = 0;
        while ((moveOf(move)->flags & (kLinkMove | kBlendMove)) != 0) {
            if (!followLink(move, blendSteps)) return false;
        }
        out = move;
        return true;
    };

    // There are three cases: leaving a blend move, entering a blend move, or a plain change.
    if (left != nullptr && (left->flags & kBlendMove) != 0) {
        // If the fade already ran, the clip ended, or the blend asks for a restart, the target is
        // bound directly with no fade.
        if ((flags & (kClipEnded | kBlending)) != 0 || (left->flags & kRestartTarget) != 0) {
            bindPlain(to);
            flags &= ~(kClipEnded | kBlending);
        } else {
            formats::CtlRef shows = to;
            if ((target.flags & kBlendMove) != 0 && !shownMove(to, shows)) return false;
            std::uint32_t n = moveState(from)->blendFrames;
            if ((target.flags & kFullBlend) == 0) {
                // Without kFullBlend the fade uses only the blend frames left. With n = 8 and
                // frame 3.5 it lasts 8 - 3 + 1 = 6 frames. Past n it lasts 1.
                if (frame > static_cast<float>(n)) {
                    n = 1;
                } else {
                    // frame <= n here; a NaN or negative counter counts as 0.
                    const float whole = frame >= 0.0f ? std::trunc(frame) : 0.0f;
                    n = n - static_cast<std::uint32_t>(whole) + 1u;
                }
            }
            const formats::AnimBank* bank = bankOf(moveOf(shows));
            if (!frozen && bank != nullptr && !animation->configure(nullptr, fadeFrom, bank, newStart, n)) return false;
            clipLength = static_cast<float>(n);
            // The start frame is kept for update, which enters blendTarget at it when the fade
            // ends.
            blendStartFrame = newStart;
            flags |= kBlending;
            blendTarget = to;
            shownStart = 1.0f;
        }
    } else if ((target.flags & kBlendMove) != 0) {
        formats::CtlRef shows;
        if (!shownMove(to, shows)) return false;
        MoveState& state = *moveState(to);
        if ((target.flags & kSyncEntry) != 0) {
            const formats::AnimBank* linked = bankOf(moveOf(state.link));
            const float len = linked != nullptr ? static_cast<float>(animation->animationLength(*linked)) : 0.0f;
            // The old clip's relative position is mapped into the linked clip. Frame 15 of 30,
            // linked length 40 and offset 2 give 22. A value past the end wraps, so 45 becomes 6.
            float v = frame / clipLength * len + static_cast<float>(target.syncOffset());
            if (!std::isfinite(v)) v = static_cast<float>(target.syncOffset());
            state.entryFrame = v > len ? v - len + 1.0f : v;
        }
        current = to;
        const formats::AnimBank* bank = bankOf(moveOf(shows));
        if (!frozen && bank != nullptr &&
            !animation->configure(bankOf(left), fadeFrom, bank, state.entryFrame, state.blendFrames)) {
            return false;
        }
        // The blend move's own clip lasts its blend frames, after which update follows its link.
        clipLength = static_cast<float>(state.blendFrames);
        flags &= ~kClipEnded;
    } else {
        bindPlain(to);
        flags &= ~kClipEnded;
    }

    // Frame restarts from firstFrame and the animation is advanced to the start, capped by the
    // clip length. Horizontal motion is suppressed when not starting at 1.
    previousFrame = frame;
    if (!frozen) {
        frame = firstFrame;
        if (!updateAnimation(std::min(clipLength, shownStart), startFrame != 1.0f)) return false;
    }
    if ((moveOf(current)->flags & kPopAfterFirstFrame) != 0) popQueue();
    return true;
}

// There are three paths: a duel animation with its own step mode, an animated state whose
// displacement moves the character, or a plain update with no pose.
bool CharacterControl::updateAnimation(float targetFrame, bool suppressHorizontal) {
    float next = frame;
    const std::int32_t duel = host->duelAnimation();
    if (duel != 0) {
        AnimationState::DuelMode mode = AnimationState::DuelMode::noPose;
        if (duel == 2) {
            host->duelBegin();
            mode = AnimationState::DuelMode::subSteps;
        } else if (duel == 3) {
            mode = AnimationState::DuelMode::oneStep;
        }
        const bool subSteps = mode == AnimationState::DuelMode::subSteps;
        const bool ok = animation->updateObjectDuel(
            targetFrame, suppressHorizontal, host->frameDelta(), mode,
            [this, subSteps](const AnimationState::Displacement& d) {
                host->moved(d);
                if (subSteps) host->duelStepDone();
            },
            next);
        if (ok) frame = next;
        return ok;
    }
    if (host->animatedState()) {
        bool driven = false;
        if (!host->combatCompleteAnimation()) {
            const formats::CtlMove* shown = moveOf(current);
            driven = shown != nullptr && shown->combatMarker() == -1;
            if (!driven) host->shootRequestPending();
        }
        AnimationState::Displacement d{};
        if (!animation->updateObject(targetFrame, suppressHorizontal, host->frameDelta(), driven, d, next,
                                     [this] { host->attackAnimationFinished(); })) {
            return false;
        }
        frame = next;
        host->moved(d);
        return true;
    }
    if (!animation->updateObjectDuel(targetFrame, suppressHorizontal, host->frameDelta(),
                                     AnimationState::DuelMode::noPose, {}, next)) {
        return false;
    }
    frame = next;
    return true;
}

// portion gives the part of the block's frame window covered this step. Moving forward with s = 5
// and e = 10, steps 6 to 8 give 2 and steps 8 to 12 give 2. After a wrap (frame ≤ previousFrame),
// a window ended by frame gives e - s, and one still open gives frame - 1.
void CharacterControl::spreadBlocks(const formats::CtlMove& move) {
    const float f = frame;
    const float p = previousFrame;
    auto portion = [f, p](float s, float e, float& out) {
        if (f > p) {
            if (p < e && e < f) {
                out = e - p;
            } else if (s <= p && f < e) {
                out = f - p;
            } else {
                return false;
            }
        } else if (e <= f) {
            out = e - s;
        } else if (s <= f && f < e) {
            out = f - 1.0f;
        } else {
            return false;
        }
        return true;
    };
    const bool frozen = (flags & kFrozen) != 0;
    float part = 0.0f;
    if ((move.flags & kSpreadTranslation) != 0 && move.hasTranslation != 0 &&
        portion(move.translationStart, move.translationEnd, part) && !frozen) {
        host->translate(scaled(move.translation, part));
    }
    if ((move.flags & kSpreadRotation) != 0 && move.hasRotation != 0 &&
        portion(move.rotationStart, move.rotationEnd, part) && !frozen) {
        host->addRotation(scaled(move.rotation, part));
    }
}

bool CharacterControl::update() {
    if (moveOf(current) == nullptr) return false;
    // After setMove, previous keeps the move placed from for one step. Otherwise it becomes the
    // current move.
    if ((flags & kMovePlaced) != 0) {
        flags &= ~kMovePlaced;
    } else {
        previous = current;
    }
    const formats::CtlRef M = current;
    const formats::CtlMove& move = *moveOf(M);
    const std::uint32_t o = move.flags;
    const bool frozen = (flags & kFrozen) != 0;
    constexpr std::uint32_t kNoInput = kInputSuppressed | kRenderEnabled;
    // While input is suppressed or rendering is enabled the queue is reset every step.
    if ((flags & kNoInput) != 0) resetQueue();
    holdBegun = 0;

    std::uint32_t previousInput = 0;
    for (int polls = 0; (flags & kTakesInput) != 0 && polls < kPollsPerStep; ++polls) {
        if ((flags & kMouseLook) != 0) host->mouseLook();
        std::uint32_t raw = 0;
        if (!pollInputRepeat(raw)) break;
        const std::uint32_t input = convertInput(raw);

        // A child with hold frames starts a hold and skips the rest of that poll. In later steps
        // each poll counts up until the hold frames are exceeded. While holding, the newest queued
        // entry is replaced once by the current input. Polling stops if it was already replaced,
        // the queue is empty or neutral, or the entry equals the input.
        if (!heldMove.valid()) {
            const formats::CtlRef held = findChild(M, input, kAll, kAll, true);
            const formats::CtlMove* h = moveOf(held);
            if (h != nullptr && h->holdFrames() != 0) {
                heldMove = held;
                holdCounter = 1;
                holdBegun = 1;
                continue;
            }
        } else {
            if (holdBegun == 0) ++holdCounter;
            const formats::CtlMove* h = moveOf(heldMove);
            if (h == nullptr || h->holdFrames() < holdCounter) {
                heldMove = {};
                holdCounter = 0;
                flags &= ~kHoldReplaced;
            } else {
                const std::int32_t n = queued();
                if ((flags & kHoldReplaced) != 0 || n == 0 || queue[static_cast<std::size_t>(n - 1)] == kNeutralInput ||
                    queue[static_cast<std::size_t>(n - 1)] == input) {
                    break;
                }
                queue[static_cast<std::size_t>(n - 1)] = input;
                flags |= kHoldReplaced;
            }
        }
        // Input equal to the previous poll's is not processed again in this step.
        if ((flags & kNoInput) != 0 || input == previousInput) continue;

        // Bits of still-compatible latched keys are removed from the code, so latch 0x1 with input
        // 0x3 leaves 0x2. A latch that is no longer compatible is released.
        std::uint32_t code = input;
        for (std::uint32_t& latch : latched) {
            if (code == 0) break;
            if (latch == 0) continue;
            if (compatible(latch, code)) {
                code &= ~latch;
            } else {
                latch = 0;
            }
        }

        // Every round that goes on takes at least one bit off the code, so the loop ends
        // within 32 rounds. An action whose key takes nothing off (a key of only forbidden
        // bits, or 0x80000000) would be found again and again: it acts once.
        for (;;) {
            // Immediate actions are children flagged kLinkMove that carry an at-once rotation, an
            // at-once translation or a script (0x310).
            const formats::CtlMove* action = moveOf(findChild(M, code, kLinkMove, 0x310u, true));
            if (action == nullptr) break;
            const std::uint32_t before = code;
            bool acted = false;
            if ((action->flags & kRotationAtOnce) != 0) {
                applyRotationBlock(*action, true);
                acted = true;
            }
            if ((action->flags & kTranslationAtOnce) != 0) {
                if (!frozen) host->translate(action->translation);
                acted = true;
            }
            if ((action->flags & kScript) != 0 && (action->flags & kScriptEveryStep) != 0) {
                queueMessage(*action);
                acted = true;
            }
            if (acted) code &= ~action->inputKey;
            entryQueueEffects(*action);
            if (!acted || code == before) break;
        }

        // A code of 0 is queued as neutral. Only a change from lastInput is queued, and the queue
        // grows to at most 16 entries here. With kKeepQueueHead and two or more entries, the queue
        // shrinks to its head and the code is not added. A single head carrying 0x40000000 is
        // overwritten.
        if (findChild(M, code, kAll, kAll, true).valid() || (o & kQueueIfAccepted) == 0) {
            const std::uint32_t g = code == 0 ? kNeutralInput : code;
            if (g != lastInput) {
                lastInput = g;
                const std::int32_t n = queued();
                if (n <= 15) {
                    if (n >= 2 && (o & kKeepQueueHead) != 0) {
                        queueCount = 1;
                    } else if (n == 0) {
                        queue[0] = g;
                        queueCount = 1;
                    } else if (n == 1 && (queue[0] & 0x40000000u) != 0) {
                        queue[0] = g;
                    } else if (queue[static_cast<std::size_t>(n - 1)] != g) {
                        queue[static_cast<std::size_t>(n)] = g;
                        queueCount = n + 1;
                    }
                }
            }
        }
        previousInput = input;
    }

    // The every-step script and spread blocks are skipped during a fade.
    if ((flags & kBlending) == 0) {
        if ((o & kScript) != 0 && (o & kScriptEveryStep) != 0) queueMessage(move);
        spreadBlocks(move);
    }

    const float L = clipLength;
    const float f = frame;
    if ((o & (kContinueAtEnd | kBlendMove)) != 0) {
        if (queued() > 0) {
            // During a fade only kDuringBlend children are taken. Before the clip end only
            // kBeforeEnd children are taken. At or after the end any child is.
            const std::uint32_t maskA = (flags & kBlending) != 0 ? kDuringBlend : (L > f ? kBeforeEnd : kAll);
            formats::CtlRef chosen;
            // Entries with no child are discarded. The first entry that has one is chosen, unless
            // its window rules it out this step, in which case it stays queued.
            if ((o & kQueueScan) != 0) {
                while (queued() > 0) {
                    const formats::CtlRef c = findChild(M, queue[0], maskA, kAll, false);
                    const formats::CtlMove* cm = moveOf(c);
                    if (cm == nullptr) {
                        popQueue();
                        continue;
                    }
                    const float s = cm->windowStart;
                    const float e = cm->windowEnd;
                    if (!(s == 0.0f && e == 0.0f) && (f < s || e < previousFrame || (previousFrame < s && f < e))) break;
                    chosen = c;
                    break;
                }
            } else {
                chosen = findChild(M, queue[0], maskA, kAll, true);
            }
            // A child equal to the move's link is left for the clip end to enter at its entry
            // frame.
            if (chosen.valid() && !(chosen == moveState(M)->link)) return advance(M, chosen, 1.0f);
        }
        // At the clip end a fade enters its target at the saved start. Otherwise kClipEnded is set
        // and the link is entered at its entry frame.
        if (L <= f) {
            if ((flags & kBlending) != 0) {
                const float s = blendStartFrame;
                blendStartFrame = 1.0f;
                return advance(M, blendTarget, s);
            }
            flags |= kClipEnded;
            const MoveState& state = *moveState(M);
            return advance(M, state.link, state.entryFrame);
        }
    } else {
        if ((o & kInterruptible) != 0 && queued() > 0) {
            const formats::CtlRef chosen = findChild(current, queue[0], kAll, kAll, true);
            if (chosen.valid()) return advance(current, chosen, 1.0f);
            // When nothing accepted the head and the head equals this move's own key, the queue
            // and last input are cleared.
            if ((o & kClearOnOwnKey) != 0 && queue[0] == move.inputKey) {
                queueCount = 0;
                queue[0] = 0;
                lastInput = 0;
            }
        }
        // A move that does not continue restarts itself at frame 1, raising repeatCount.
        if (L <= f) return advance(current, current, 1.0f);
    }

    // frame restarts from firstFrame and updateAnimation is asked for the frame reached before.
    // The frame it reports becomes the new frame.
    previousFrame = f;
    if (frozen) return true;
    frame = firstFrame;
    return updateAnimation(f, false);
}

}  // namespace velmora::game
