/*
 * Holds the passer system's setup and shared helpers: skin and name tables, construction, a passer
 * density kept within 0 to 4, lookups of animation classes and random animation entries in the
 * catalogue, random draws, slot allocation, live counts, collision bodies and a look-along basis.
 * A passer or traffic object counts as live while its slot is 0 or more, and a slot is taken while
 * its kInUse flag is set. Failures are added to errors and answered with null, -1, 0 or false
 * rather than stopping the caller.
 */
#include "game/crowd/passer_system.h"

#include <algorithm>
#include <cmath>

namespace velmora::game {

// Skin names, one model per entry; an area's skin masks enable them by position.
const std::array<const char*, 12> PasserSystem::kBank1SkinNames = {
    "PSH_FN", "CMH_FN", "KSH_FN", "PVH_FN", "AMH_FN", "CEM_FN", "KHO_FN", "TEH_FN", "YES_FN", "PSH1_FN", "KSH1_FN", "PVH1_FN"};
const std::array<const char*, 9> PasserSystem::kBank2SkinNames = {
    "FSH_FN", "CWH_FN", "KWH_FN", "VFH_FN", "AN1_FN", "KIL2_FN", "FSH1_FN", "KWH1_FN", "VFH1_FN"};
const std::array<const char*, 1> PasserSystem::kTrafficSkinNames = {"moto"};
const std::array<const char*, 2> PasserSystem::kVehicleSkinNames = {"sli_fn", "sli_fn"};

// The passers' first names, handed out in turn per bank; the null entry ends each list.
const std::array<const char*, 32> PasserSystem::kPrimaryNames = {
    "Aldo",  "Bram",  "Cyril", "Dario", "Emile", "Fabien", "Gaspard", "Hugo",  "Ilan",  "Jules", "Karl",
    "Lucien", "Marius", "Nestor", "Octave", "Pascal", "Quentin", "Remy", "Simon", "Tobias", "Ulric", "Victor",
    "Wilfrid", "Xavier", "Yanis", "Zacharie", "Anselme", "Basile", "Corentin", "Damien", "Edgar", nullptr};
// Each array's size counts its closing null, so this list holds 30 names.
const std::array<const char*, 31> PasserSystem::kAltNames = {
    "Adele",  "Berthe", "Clara",  "Delphine", "Elise",  "Flora",  "Gisele", "Helene", "Ines",  "Jeanne", "Katia",
    "Louise", "Maud",   "Nadia",  "Odile",    "Pauline", "Rosa",  "Sabine", "Tessa",  "Ursule", "Valentine",
    "Wanda",  "Yvette", "Zoe",    "Agathe",   "Blanche", "Celine", "Diane", "Estelle", "Fanny", nullptr};

PasserSystem::PasserSystem(const GameFiles& gameFiles, PersoModelSource& modelSource, CollisionEntries& collision)
    : files(gameFiles), models(modelSource), bodies(collision) {
    for (TrafficObject& object : traffic) object = TrafficObject{};
}

PasserSystem::~PasserSystem() = default;

PasserSystem::SavedCamera::SavedCamera() = default;

void PasserSystem::setPasserDensity(std::int32_t level) {
    // Clamping before the unsigned cast turns -3 into 0 and 7 into 4.
    passerDensity = static_cast<std::uint32_t>(std::clamp(level, 0, 4));
}

const formats::AniClass* PasserSystem::bankClass(int bank) {
    const formats::AniClass* cls =
        catalogue ? catalogue->findClass(static_cast<std::uint32_t>(bank)) : nullptr;
    // A missing catalogue and a missing class both end here with the same message.
    if (cls == nullptr) errors.add("Passers: character " + std::to_string(bank) + " not in the .ani");
    return cls;
}

const formats::AniAnimation* PasserSystem::randomEntry(const formats::AniClass* cls, unsigned kind) {
    if (cls == nullptr) return nullptr;
    std::size_t count = 0;
    for (const formats::AniAnimation& a : cls->animations) count += a.kind == kind ? 1 : 0;
    if (count == 0) return nullptr;
    // The draw is taken as the game takes it: a 15-bit value, or whatever an override
    // answers, so a negative answer is folded into the range rather than trusted.
    const int draw = rand(kAnimationSite);
    // Matching entries are counted, then walked again to the pick-th one: kinds 1, 2, 1, 1 asked
    // for kind 1 give a count of 3, and a draw of 7 picks 1, the entry at position 2. A draw of -1
    // becomes 4294967295, which picks 0.
    std::size_t pick = static_cast<std::size_t>(static_cast<unsigned>(draw) % count);
    for (const formats::AniAnimation& a : cls->animations) {
        if (a.kind != kind) continue;
        if (pick == 0) return &a;
        --pick;
    }
    return nullptr;
}

int PasserSystem::rand(unsigned callSite) {
    // An override is asked before the stream.
    if (randomOverride) return randomOverride(callSite);
    if (random != nullptr) return random->rand(callSite);
    errors.add("Passers: no random stream");
    return 0;
}

int PasserSystem::allocateSlot() {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if ((slots[i].flags & kInUse) == 0) return static_cast<int>(i);
    }
    // The lowest free slot is returned without being marked in use, so the caller must set kInUse
    // before asking again or receive the same index.
    errors.add("Passers: no free slot");
    return -1;
}

int PasserSystem::passerCount() const {
    return static_cast<int>(std::count_if(passers.begin(), passers.end(), [](const Passer& p) { return p.slot >= 0; }));
}

int PasserSystem::trafficCount() const {
    return static_cast<int>(
        std::count_if(traffic.begin(), traffic.end(), [](const TrafficObject& t) { return t.slot >= 0; }));
}

bool PasserSystem::body(int id, CollisionEntries::Body& out) const {
    const Slot* slot = nullptr;
    if (id == kSavedVehicleBody) {
        if (!saved || saved->skin.model == nullptr) return false;
        slot = &saved->slot;
        if (slot->level < 1 || slot->level > 4) return false;
        out.radius = saved->skin.size[static_cast<std::size_t>(slot->level - 1)];
        out.orientation = &slot->orientation;
        out.model = saved->skin.model.get();
        return true;
    }
    // The id is widened to 64 bits before the base is taken off, so the subtraction cannot
    // overflow; id kBodyBase + 2 names slots[2].
    const std::int64_t index = std::int64_t{id} - kBodyBase;
    if (index < 0 || index >= static_cast<std::int64_t>(slots.size())) return false;
    slot = &slots[static_cast<std::size_t>(index)];
    if ((slot->flags & kInUse) == 0 || slot->skin == nullptr || slot->skin->model == nullptr) return false;
    // A skin without levels (a model without a root) has no size to collide with.
    if (slot->level < 1 || slot->level > 4 || slot->level > slot->skin->levels) return false;
    out.radius = slot->skin->size[static_cast<std::size_t>(slot->level - 1)];
    // The body points at the slot's own orientation rather than holding a copy of it.
    out.orientation = &slot->orientation;
    out.model = slot->skin->model.get();
    return true;
}

PasserSystem::Mat3 PasserSystem::lookAlongBasis(float a, float b, float c) {
    std::array<float, 3> f{a, b, c};
    const float fl = std::sqrt(a * a + b * b + c * c);
    if (fl > 0.0001f) f = {a / fl, b / fl, c / fl};
    // u is straight up less b times the raw direction, at right angles to it only when a, b and c
    // are already of unit length.
    std::array<float, 3> u{-a * b, 1.0f - b * b, -c * b};
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (ul > 0.0001f) u = {u[0] / ul, u[1] / ul, u[2] / ul};
    // For (0,0,1) the rows are (-1,0,0), (0,1,0) and (0,0,-1); a vertical direction leaves u at
    // zero, and with it the first two rows.
    return {-(c * u[1] - b * u[2]), a * u[2] - c * u[0], b * u[0] - a * u[1],  //
            u[0],                   u[1],                -u[2],                //
            f[0],                   f[1],                -f[2]};
}

}  // namespace velmora::game
