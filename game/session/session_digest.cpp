#include "game/session/session_digest.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>

#include "game/session/game_session.h"

namespace velmora::game {
namespace {

constexpr std::uint32_t kFnvBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

struct Fnv {
    std::uint32_t hash = kFnvBasis;
    void byte(std::uint8_t b) {
        hash ^= b;
        hash *= kFnvPrime;
    }
    void word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    void number(float f) { word(std::bit_cast<std::uint32_t>(f)); }
    void number(std::int32_t v) { word(static_cast<std::uint32_t>(v)); }
    void bytes(std::span<const std::uint8_t> data) {
        for (std::uint8_t b : data) byte(b);
    }
};

}  // namespace

std::array<std::uint32_t, SessionDigest::kFieldCount> SessionDigest::values() const {
    return {randomState, static_cast<std::uint32_t>(area), playerX, playerY, playerZ, playerYaw,
            static_cast<std::uint32_t>(playerMode), characters, scenario, combat};
}

std::string SessionDigest::text() const {
    std::string line;
    for (std::uint32_t v : values()) {
        char field[12];
        std::snprintf(field, sizeof field, "%08x", static_cast<unsigned>(v));
        if (!line.empty()) line += ' ';
        line += field;
    }
    return line;
}

std::optional<SessionDigest> SessionDigest::parse(std::string_view line) {
    std::array<std::uint32_t, kFieldCount> v{};
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        while (at < end && *at == ' ') ++at;
        const auto [next, error] = std::from_chars(at, end, v[i], 16);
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
    d.combat = v[9];
    return d;
}

SessionDigest digestSession(const GameSession& session) {
    SessionDigest d;
    d.randomState = session.random.state;
    d.area = session.slots.activeArea;
    const PersoSystem& persos = session.persos;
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
        if (p.id < 0 && p.state == kPersoFree) continue;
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
    scenario.bytes(session.world.state.bytes());
    d.scenario = scenario.hash;
    const Shooter& shooter = session.shooter;
    Fnv combat;
    combat.number(static_cast<std::int32_t>(shooter.active));
    combat.number(static_cast<std::int32_t>(shooter.logEvent));
    for (std::size_t slot = 0; slot < shooter.slots.size(); ++slot) {
        const CombatSlot& c = shooter.slots[slot];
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
