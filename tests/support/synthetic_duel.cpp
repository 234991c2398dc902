// The duel's content: the fight move graph that both characters switch to when the hall's
// duel event starts a fight (their third move graph, "KAELDUEL"), with its duel words,
// code moves, reactions and the guide's fight profile, and the fight's script scene.
//
// The fight graph's table has flag bit 1: its moves neither turn freely nor push the
// fighters apart, so two characters put face to face stay where they stand. The strike
// uses the right hand ("Maing") of the player's figure; the guide's body is struck through
// her root node's box, which reaches from her feet to just under the hand.

#include <cstdint>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using synthetic::kStrikeInput;

// Move ids of the fight graph.
constexpr std::uint32_t kGuard = 1;
constexpr std::uint32_t kStrike = 2;
constexpr std::uint32_t kHit = 3;
constexpr std::uint32_t kBlockHigh = 30;  // code 3
constexpr std::uint32_t kBlockLow = 31;   // code 4
constexpr std::uint32_t kFall = 32;       // code 5: the knock-out's fall
constexpr std::uint32_t kDownHit = 33;    // code 9
constexpr std::uint32_t kKnockedOut = 50;

constexpr std::uint32_t kAtClipEnd = 0x1;      // continue through the link at the clip's end
constexpr std::uint32_t kInterruptible = 0x400;
constexpr std::uint32_t kUsesKey = 0x100000;
constexpr std::uint32_t kFallsFlag = 0x01u << 24;  // move flag: the fighter falls

// A duel word: combat state (or code) in the low 16 bits, fall frame and move flags above.
constexpr std::uint32_t duelWord(std::uint32_t code, std::uint32_t fallFrame = 0, std::uint32_t moveFlags = 0) {
    return code | (fallFrame << 16) | moveFlags;
}

CtlBuilder::Move fightMove(std::uint32_t id, const char* name, std::uint32_t frames, std::uint32_t flags,
                           std::uint32_t word, std::uint32_t link = 0) {
    // Tracks of the root, body and head, which both figures have; no displacement.
    CtlBuilder::Move m = CtlBuilder::namedMove(id, name, frames, flags, {}, {1, 2, 3});
    m.duelWord = word;
    m.link = link;
    return m;
}

std::vector<std::uint8_t> fightGraph() {
    // Guard: the start move; the strike key interrupts it. It queues every input, so that a
    // released key lets the next press count. Hits on it take the strike's first reaction
    // (defence bit 0).
    CtlBuilder::Move guard =
        fightMove(kGuard, "GUARD", 8, formats::kCtlMoveStart | kInterruptible | kUsesKey, duelWord(0));
    guard.inputKey = kStrikeInput << 15;  // any input without the strike key
    guard.hitFlags = 1;
    guard.children = {kStrike};
    guard.parents = {kStrike, kHit, kBlockHigh, kBlockLow, kDownHit};

    CtlBuilder::Move strike = fightMove(kStrike, "STRIKE", 8, kAtClipEnd, duelWord(16), kGuard);
    strike.inputKey = kStrikeInput;
    strike.moveWords[0] = 0x02;  // a striking move
    strike.strikingParts = 0x1;  // the right hand
    strike.damage = 40;
    strike.reactionIds = {static_cast<std::int32_t>(kHit), -1};
    strike.hitWindowStart = 1.0f;
    strike.hitWindowEnd = 8.0f;
    strike.hitFlags = 1;
    strike.parents = {kGuard};

    CtlBuilder::Move hit = fightMove(kHit, "HIT", 6, kAtClipEnd, duelWord(0), kGuard);
    CtlBuilder::Move blockHigh = fightMove(kBlockHigh, "BLOCKHI", 4, kAtClipEnd, duelWord(3), kGuard);
    CtlBuilder::Move blockLow = fightMove(kBlockLow, "BLOCKLO", 4, kAtClipEnd, duelWord(4), kGuard);
    CtlBuilder::Move fall = fightMove(kFall, "FALL", 8, kAtClipEnd, duelWord(5, 4, kFallsFlag), kKnockedOut);
    CtlBuilder::Move downHit = fightMove(kDownHit, "DOWNHIT", 4, kAtClipEnd, duelWord(9), kGuard);
    CtlBuilder::Move knockedOut = fightMove(kKnockedOut, "DOWN", 8, 0, duelWord(7));

    CtlBuilder ctl;
    // Flag bit 0: the graph's first table; bit 1: no free turning and no separation push.
    ctl.table({700, 0x1 | 0x2, "FIGHT", {guard, strike, hit, blockHigh, blockLow, fall, downHit, knockedOut}});
    // The guide's fight profile (index 0): she keeps her guard. Her attack roll never beats
    // group 0's chance, so every selection is a reaction, and her reaction lets go of the
    // keys; tactics come from group 8.
    CtlBuilder::Profile profile;
    profile.id = 1;
    profile.values = {500, 1500, 1000, 2000};
    profile.groups[0].value = 100;
    profile.groups[1].value = 100;
    profile.groups[1].items.push_back({1, 0, {0x40000000}});
    profile.groups[7].items.push_back({7, 0, {0x40000000}});
    profile.groups[8].value = 100;
    ctl.profile(profile);
    return ctl.build();
}

}  // namespace

void addDuelFiles(Files& files) {
    files["ANIMS/KAELDUEL.CTL"] = fightGraph();
    files["SCPTDATA/FIGHT.SCX"] = ScxBuilder().build();
}

}  // namespace velmora::testkit::synthetic_parts
