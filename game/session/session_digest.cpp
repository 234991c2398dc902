/*
 * Builds a SessionDigest from a running session and converts digests to and from text. A small
 * FNV-1a hasher folds bytes, 32-bit words, floats by their bit pattern and zero-ended texts into
 * one 32-bit hash. digestSession fills each digest field from its own hasher, with helpers for the
 * options screen, the traffic, the duel and page focus. text and parse turn a digest into one line
 * of hex words and back, and firstDifference compares two recorded sequences. The order in which
 * values are fed is part of the result: the same values fed in another order give another hash.
 */
#include "game/session/session_digest.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>

#include "game/session/game_session.h"

namespace velmora::game {
namespace {

// The standard 32-bit FNV offset basis and prime. Any other pair would change every recorded
// digest.
constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

struct Fnv {
    std::uint32_t hash = kFnvBasis;
    // FNV-1a order: XOR the byte in first, then multiply, with the product wrapping modulo 2^32 in
    // the unsigned type.
    void byte(std::uint8_t b) {
        hash ^= b;
        hash *= kFnvPrime;
    }
    void word(std::uint32_t w) {
        // Always low byte first, whatever the platform's byte order. For example, 0x11223344 feeds
        // 0x44, 0x33, 0x22 and then 0x11.
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    // Hashing the bit pattern means 0.0f and -0.0f hash differently, and so do two NaNs with
    // different payloads.
    void number(float f) { word(std::bit_cast<std::uint32_t>(f)); }
    // A negative value goes in as its two's-complement bits, so -1 feeds four 0xFF bytes.
    void number(std::int32_t v) { word(static_cast<std::uint32_t>(v)); }
    void bytes(std::span<const std::uint8_t> data) {
        for (std::uint8_t b : data) byte(b);
    }
    // Ended by a zero byte, so that two texts cannot run into each other.
    void chars(std::string_view text) {
        for (char c : text) byte(static_cast<std::uint8_t>(c));
        byte(0);
    }
};

// The options screen's own state: what its records show (kind-specific values, current
// index and pending bits), the pages' kept entries, the runtime lists' choices and the
// change and capture flags. The settings it edits are the session's.
void digestOptions(Fnv& h, const OptionsScreen& options) {
    // The two flags come first, then every record in order. Each record gives its value count, its
    // current index, all kOptionMaxValues value cells (unused ones included) and its state.
    h.byte(options.changed ? 1 : 0);
    h.byte(options.capturing ? 1 : 0);
    for (const OptionRecord& r : options.records) {
        h.number(r[kOptionValueCount]);
        h.number(r[kOptionCurrent]);
        for (int i = 0; i < kOptionMaxValues; ++i) h.number(r[kOptionValue + i]);
        h.number(r[kOptionState]);
    }
    for (const std::int32_t kept : options.keptSelection) h.number(kept);
    h.number(options.currentDisplayMode);
    h.number(options.currentDevice);
    h.byte(options.modesReady ? 1 : 0);
    h.byte(options.devicesReady ? 1 : 0);
}

// The traffic objects, the vehicle as the camera object and its drive.
void digestTraffic(Fnv& h, const PasserSystem& crowd, const SliderDrive* drive) {
    h.number(crowd.cameraIndex);
    h.number(crowd.pushedTraffic);
    h.number(crowd.callTimer);
    for (float v : crowd.callPoint) h.number(v);
    for (float v : crowd.exitPoint) h.number(v);
    for (float v : crowd.cameraObjectPosition) h.number(v);
    // Traffic objects whose slot lies outside the slot table are skipped. The object's index is
    // hashed with the rest, so the same state held by a different object still changes the hash.
    for (std::size_t i = 0; i < crowd.traffic.size(); ++i) {
        const PasserSystem::TrafficObject& t = crowd.traffic[i];
        if (t.slot < 0 || static_cast<std::size_t>(t.slot) >= crowd.slots.size()) continue;
        const PasserSystem::Slot& slot = crowd.slots[static_cast<std::size_t>(t.slot)];
        h.number(static_cast<std::int32_t>(i));
        h.number(t.state);
        h.word(slot.flags);
        h.number(slot.node);
        h.number(slot.point);
        for (float v : slot.cursor) h.number(v);
        for (float v : slot.body) h.number(v);
        for (float v : slot.orientation) h.number(v);
        h.number(slot.baseSpeed);
    }
    // With no drive the hash simply stops here, so having a drive or not shows only as these extra
    // bytes.
    if (drive == nullptr) return;
    h.byte(drive->on ? 1 : 0);
    for (float v : drive->position) h.number(v);
    for (float v : {drive->vx, drive->vz, drive->speed, drive->heading, drive->bank, drive->drift}) h.number(v);
    h.number(drive->recoil);
}

// Unlike the other helpers, this one starts its own hasher and returns the finished hash, which
// becomes the digest's duel field. The caller passes the updater's duel freeze counter as
// replayCounter.
std::uint32_t digestDuel(const Duel& duel, std::int32_t replayCounter) {
    Fnv h;
    h.number(duel.opponent);
    h.number(replayCounter);
    h.number(static_cast<std::int32_t>(duel.finisherRunning));
    h.number(static_cast<std::int32_t>(duel.motionSamples.size()));
    h.word(static_cast<std::uint32_t>(duel.replayCursor));
    h.word(duel.actionMask);
    h.number(duel.fighterDistance);
    h.number(duel.cameraMode);
    for (float v : duel.rigEye) h.number(v);
    for (float v : duel.rigTarget) h.number(v);
    for (const Duel::Fighter& f : duel.duelFighters) {
        h.number(f.slot);
        h.number(f.state);
        h.number(f.flags);
        h.number(f.aiState);
        h.number(static_cast<std::int32_t>(f.health));
        // The packed move goes in as two words: its low 32 bits here, then its high 32 bits on the
        // next line.
        h.word(static_cast<std::uint32_t>(f.currentMove.pack()));
        h.word(static_cast<std::uint32_t>(f.currentMove.pack() >> 32));
        h.number(f.frameFrom);
        h.number(f.frameTo);
        h.word(f.timer1End);
        h.word(f.timer2End);
    }
    return h.hash;
}

// Where an open screen's page has the focus: its current widget and that widget's selected
// row (-1 for each when there is none).
void digestPageFocus(Fnv& h, const ui::System& system, std::int32_t page) {
    std::int32_t position = -1;
    std::int32_t selected = -1;
    // Each bounds check that fails leaves the -1 in place. A bad page gives -1 for both values,
    // and a bad widget keeps the position but gives -1 for the selection.
    if (page >= 0 && static_cast<std::size_t>(page) < system.classes.size()) {
        const ui::Class& c = system.classes[static_cast<std::size_t>(page)];
        position = c.currentWidget;
        if (position >= 0 && static_cast<std::size_t>(position) < c.widgets.size()) {
            const std::int32_t widget = c.widgets[static_cast<std::size_t>(position)];
            if (widget >= 0 && static_cast<std::size_t>(widget) < system.widgets.size()) {
                selected = system.widgets[static_cast<std::size_t>(widget)].selectedPosition;
            }
        }
    }
    h.number(position);
    h.number(selected);
}

}  // namespace

// The order here must match kFieldNames, parse and text. area and playerMode are reinterpreted as
// unsigned, so -1 becomes 0xffffffff.
std::array<std::uint32_t, SessionDigest::kFieldCount> SessionDigest::values() const {
    return {randomState, static_cast<std::uint32_t>(area), playerX, playerY, playerZ, playerYaw,
            static_cast<std::uint32_t>(playerMode), characters, scenario, textState, hud, duel, screens, crowd, combat};
}

std::string SessionDigest::text() const {
    std::string line;
    for (std::uint32_t v : values()) {
        char field[12];
        // %08x zero-pads to eight digits, so 0x1a prints as 0000001a. Eight digits plus the
        // terminator fit in the 12-byte buffer.
        std::snprintf(field, sizeof field, "%08x", static_cast<unsigned>(v));
        if (!line.empty()) line += ' ';
        line += field;
    }
    return line;
}

// Spaces are allowed before each field, and spaces and a carriage return are allowed at the end,
// so lines read from CRLF files still parse. Exactly kFieldCount hex fields must be present, with
// nothing after them.
std::optional<SessionDigest> SessionDigest::parse(std::string_view line) {
    std::array<std::uint32_t, kFieldCount> v{};
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        while (at < end && *at == ' ') ++at;
        const auto [next, error] = std::from_chars(at, end, v[i], 16);
        // A missing or non-hex field, a value above 32 bits (from_chars then reports out of range)
        // or a 0x prefix rejects the whole line. For 0x1a, from_chars reads the 0 and the next
        // field then fails at the x.
        if (error != std::errc() || next == at) return std::nullopt;
        at = next;
    }
    while (at < end && (*at == ' ' || *at == '\r')) ++at;
    if (at != end) return std::nullopt;
    SessionDigest d;
    d.randomState = v[0];
    d.area = static_cast<std::int32_t>(v[1]);
    d.playerX = v[2];
    d.playerY = v[3];
    d.playerZ = v[4];
    d.playerYaw = v[5];
    d.playerMode = static_cast<std::int32_t>(v[6]);
    d.characters = v[7];
    d.scenario = v[8];
    d.textState = v[9];
    d.hud = v[10];
    d.duel = v[11];
    d.screens = v[12];
    d.crowd = v[13];
    d.combat = v[14];
    return d;
}

SessionDigest digestSession(const GameSession& session) {
    SessionDigest d;
    d.randomState = session.random.state;
    d.area = session.slots.activeArea;
    const PersoSystem& persos = session.persos;
    // With no valid player slot, the player fields keep their defaults: 0 for the float bits and
    // -1 for the mode.
    if (PersoSystem::validSlot(persos.playerSlot)) {
        const Perso& player = persos.persos[static_cast<std::size_t>(persos.playerSlot)];
        d.playerX = std::bit_cast<std::uint32_t>(player.position[0]);
        d.playerY = std::bit_cast<std::uint32_t>(player.position[1]);
        d.playerZ = std::bit_cast<std::uint32_t>(player.position[2]);
        d.playerYaw = std::bit_cast<std::uint32_t>(player.heading);
        d.playerMode = player.mode;
    }
    Fnv characters;
    for (std::size_t slot = 0; slot < persos.persos.size(); ++slot) {
        const Perso& p = persos.persos[slot];
        // A slot is skipped only when it is both free and has a negative id. A slot with a
        // negative id in any other state is still hashed.
        if (p.id < 0 && p.state == kPersoFree) continue;
        // The slot index goes in too, so a character moving to a different slot changes the hash
        // even when its values stay the same.
        characters.number(static_cast<std::int32_t>(slot));
        characters.number(static_cast<std::int32_t>(p.id));
        characters.number(static_cast<std::int32_t>(p.state));
        characters.number(p.mode);
        characters.number(p.savedMode);
        for (float v : p.position) characters.number(v);
        for (float v : p.velocity) characters.number(v);
        characters.number(p.pitch);
        characters.number(p.heading);
        characters.number(p.roll);
    }
    d.characters = characters.hash;
    Fnv scenario;
    // The scenario state's raw bytes, followed by the pending action check.
    scenario.bytes(session.world.state.bytes());
    // An action check still waiting asks for the player's action in a later step.
    scenario.byte(session.vm.actionCheck);
    d.scenario = scenario.hash;
    Fnv text;
    const TextMessage& message = session.textMessage;
    text.byte(message.shown ? 1 : 0);
    text.word(message.endTime);
    // Each text ends with a zero byte, so a message "ab" with voice "c" hashes differently from
    // "a" with "bc".
    text.chars(message.text);
    text.chars(session.voiceFileName);
    text.byte(session.voicePresent ? 1 : 0);
    text.number(session.pictureIndex);
    text.number(session.pictureCounter);
    text.byte(session.pictureShown);
    text.byte(session.pictureFreed);
    text.byte(session.pictureFromMessage);
    d.textState = text.hash;
    // With no HUD the field stays 0, not the hash of an empty hasher.
    if (session.hud) {
        const Hud& h = *session.hud;
        Fnv hud;
        for (const auto& gauge : h.particles) {
            for (const Hud::Particle& p : gauge) {
                hud.number(p.x);
                hud.number(p.y);
                hud.word(p.age);
            }
        }
        hud.byte(h.barType);
        for (std::int32_t v : {h.targetValue, h.shownValue, h.changeTime, h.gaugesTime, h.frameCounter, h.phase,
                               h.phasePeriod, h.minimapValue, h.recordCounter}) {
            hud.number(v);
        }
        for (std::int32_t v : h.panelValues) hud.number(v);
        d.hud = hud.hash;
    }
    d.duel = digestDuel(session.duel, session.updater.duelFreeze);
    Fnv screens;
    screens.byte(session.updater.pauseFlags);
    // With no screens manager, the screens hash covers only the pause flags.
    if (const I2dScreens* manager = session.interfaceScreens.get()) {
        for (const I2dScreens::Instance& instance : manager->instances) {
            screens.number(instance.slotCode);
            screens.number(instance.mode);
            screens.number(instance.state);
            screens.number(instance.currentClass);
            digestPageFocus(screens, manager->system, instance.currentClass);
            screens.byte(instance.focus);
            screens.byte(instance.held);
            screens.byte(instance.hidden);
        }
        for (const I2dScreens::InstanceTimer* timer : {&manager->closeDelay, &manager->holdOff}) {
            screens.byte(timer->armed);
            screens.number(timer->elapsed);
        }
        screens.number(manager->lastClosed.count);
        // What the puzzle and terminal screens remember between steps and openings.
        screens.word(manager->locks->placed);
        screens.word(manager->locks->correctCells);
        for (const std::int32_t e : manager->locks->elements) {
            // Lock elements whose index is outside the system's element table add nothing to the
            // hash.
            if (e >= 0 && static_cast<std::size_t>(e) < manager->system.elements.size()) {
                screens.number(manager->system.elements[static_cast<std::size_t>(e)].value);
            }
        }
        screens.byte(manager->terminal->firstChoice);
        screens.byte(manager->terminal->secondChoice);
        screens.number(manager->terminal->rememberedPage);
        screens.number(manager->multiplan->listShown);
        if (const Sneak* sneak = manager->sneak.get()) {
            screens.number(sneak->listMode);
            screens.byte(sneak->combining ? 1 : 0);
            screens.number(sneak->firstObject);
        }
        if (const OptionsScreen* options = manager->options.get()) digestOptions(screens, *options);
        if (const StartMenu* menu = manager->startMenu.get()) {
            for (std::int32_t v : {menu->selectedRow, menu->rowCount, menu->nameCount, menu->cursor}) screens.number(v);
            screens.chars(menu->typedName);
        }
    }
    d.screens = screens.hash;
    Fnv crowd;
    // With no crowd, the field is the hash of an empty hasher, the FNV basis, not 0.
    if (const PasserSystem* c = session.crowd.get(); c != nullptr) {
        crowd.word(c->pickCounter);
        crowd.number(c->interactionPasser);
        crowd.number(c->pushedPasser);
        for (std::size_t i = 0; i < c->passers.size(); ++i) {
            const PasserSystem::Passer& p = c->passers[i];
            // Passers whose slot lies outside the slot table are skipped, the same as for traffic
            // objects.
            if (p.slot < 0 || static_cast<std::size_t>(p.slot) >= c->slots.size()) continue;
            const PasserSystem::Slot& slot = c->slots[static_cast<std::size_t>(p.slot)];
            crowd.number(static_cast<std::int32_t>(i));
            crowd.number(p.slot);
            crowd.word(slot.flags);
            crowd.number(slot.node);
            crowd.number(slot.point);
            for (float v : slot.cursor) crowd.number(v);
            for (float v : slot.body) crowd.number(v);
            for (float v : slot.renderPosition) crowd.number(v);
            for (float v : slot.orientation) crowd.number(v);
            crowd.number(slot.speed);
            crowd.number(p.time);
            // A passer with no animation hashes -1 in place of an id.
            crowd.number(p.animation != nullptr ? static_cast<std::int32_t>(p.animation->id) : -1);
        }
        digestTraffic(crowd, *c, session.sliderDrive.get());
    }
    d.crowd = crowd.hash;
    const Shooter& shooter = session.shooter;
    Fnv combat;
    combat.number(static_cast<std::int32_t>(shooter.active));
    combat.number(static_cast<std::int32_t>(shooter.logEvent));
    for (std::size_t slot = 0; slot < shooter.slots.size(); ++slot) {
        const CombatSlot& c = shooter.slots[slot];
        // Only slots that carry the set-up flag are hashed, and each with its index.
        if ((c.flags & CombatSlot::kSetUp) == 0) continue;
        combat.number(static_cast<std::int32_t>(slot));
        combat.number(c.health);
        combat.word(c.flags);
        combat.number(c.state);
        combat.number(c.tileX);
        combat.number(c.tileZ);
        combat.number(static_cast<std::int32_t>(c.layer));
    }
    for (std::size_t i = 0; i < shooter.projectiles.size(); ++i) {
        const Projectile& p = shooter.projectiles[i];
        // Inactive projectiles add nothing, so a free entry changes no hash.
        if (p.active == 0) continue;
        combat.number(static_cast<std::int32_t>(i));
        combat.number(p.owner);
        for (float v : p.position) combat.number(v);
        combat.number(p.travelled);
        combat.number(p.life);
    }
    d.combat = combat.hash;
    return d;
}

// Compares the digests pair by pair up to the shorter length, field by field in values() order,
// and reports the first field that differs. If a has five equal steps and b has three, the result
// is step 3 with field "length".
std::optional<DigestDifference> firstDifference(std::span<const SessionDigest> a, std::span<const SessionDigest> b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t step = 0; step < common; ++step) {
        const auto va = a[step].values();
        const auto vb = b[step].values();
        for (std::size_t f = 0; f < SessionDigest::kFieldCount; ++f) {
            if (va[f] != vb[f]) return DigestDifference{step, std::string(SessionDigest::kFieldNames[f])};
        }
    }
    if (a.size() != b.size()) return DigestDifference{common, "length"};
    return std::nullopt;
}

}  // namespace velmora::game
