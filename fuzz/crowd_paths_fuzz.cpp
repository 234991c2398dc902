/*
 * Fuzzes the crowd's path loader and walker with one fixed passer model and a fixed animation
 * catalogue built once per process. Each input supplies the path bytes, and its size seeds the
 * random draws and picks the density. Inputs that fail to load end the run; the rest are stepped
 * 200 times, checking each placed passer's render position for NaN and that the crowd reports no
 * list misses, then rendered once.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "formats/opt.h"
#include "game/crowd/passer_system.h"

namespace {

using velmora::game::PasserSystem;

// Hands out the same shared passer model whatever name is asked for.
class OneModel : public velmora::game::PersoModelSource {
public:
    std::shared_ptr<const velmora::formats::ThreeDoModel> passer;
    velmora::game::ModelResult model(std::string_view) override { return passer; }
};

// Three nodes: node 0 is the parent of nodes 1 and 2, reached through its first child and then
// that child's next sibling.
std::shared_ptr<const velmora::formats::ThreeDoModel> passerModel() {
    velmora::formats::ThreeDoModel m;
    m.nodes.resize(3);
    m.nodes[0].name = "Corps";
    m.nodes[0].triangleCount = 2;
    m.nodes[0].value12 = 0x41A00000;  // 20.0f
    m.nodes[0].firstChild = 1;
    m.nodes[1].name = "Piedg";
    m.nodes[1].parent = 0;
    m.nodes[1].nextSibling = 2;
    m.nodes[2].name = "Piedd";
    m.nodes[2].parent = 0;
    m.topNode = 0;
    return std::make_shared<const velmora::formats::ThreeDoModel>(std::move(m));
}

// Two classes, ids 1 and 2, each with five animations. Kind 0 gets id 1 and the others 100 plus
// kind, so kind 14 gets 114. Each bank has 5 plus kind frames, 21 for kind 16, all with the same
// translation key.
velmora::formats::AniFile catalogue() {
    velmora::formats::AniFile ani;
    for (std::uint32_t id : {1u, 2u}) {
        velmora::formats::AniClass cls;
        cls.id = id;
        for (std::uint32_t kind : {9u, 11u, 0u, 14u, 16u}) {
            velmora::formats::AniAnimation a;
            a.kind = kind;
            a.id = kind == 0 ? 1 : 100 + kind;
            a.name = kind == 9 || kind == 11 ? "move" : "event";
            a.hasBank = true;
            a.bank.frameCount = 5 + kind;
            velmora::formats::AnimTrack track;
            track.translationKeys.assign(a.bank.frameCount, {0.5f, 0.0f, -3.0f});
            a.bank.tracks.push_back(track);
            cls.animations.push_back(a);
        }
        ani.classes.push_back(cls);
    }
    return ani;
}

}  // namespace

// Any bytes either fail cleanly as a path file or give a crowd that walks for a few hundred
// steps with every body finite and every passer in a list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Statics are built on the first input and shared by every later one; the model is shared and
    // the catalogue is assigned into each new crowd.
    static const auto model = passerModel();
    static const velmora::formats::AniFile ani = catalogue();
    velmora::GameFiles files;
    OneModel models;
    models.passer = model;
    velmora::game::CollisionEntries bodies(600, 8);
    PasserSystem crowd(files, models, bodies);
    crowd.catalogue = ani;
    std::uint32_t draws = size;
    // Linear congruential draws seeded from the input size, so equal sizes replay the same
    // sequence; the shift by 17 keeps the top 15 bits, giving 0 to 32767. The argument is ignored.
    crowd.randomOverride = [&draws](unsigned) { return static_cast<int>((draws = draws * 1103515245u + 12345u) >> 17); };
    velmora::formats::Area area;
    area.bank1SkinMask = 1;
    area.bank2SkinMask = 1;
    // Density runs from 0 to 6.
    crowd.setPasserDensity(static_cast<std::int32_t>(size % 7));
    if (!crowd.loadPathBytes("TRAJECTOIRES/FUZZ.OPT", std::span<const std::uint8_t>(data, size), area)) return 0;
    for (int step = 0; step < 200; ++step) {
        // Every third step, starting with step 0, advances by 2.0 and the others by 1.0.
        crowd.update(step % 3 == 0 ? 2.0f : 1.0f);
        for (const PasserSystem::Passer& p : crowd.passers) {
            // Passers without a slot have no render position to check.
            if (p.slot < 0) continue;
            const PasserSystem::Slot& s = crowd.slots[static_cast<std::size_t>(p.slot)];
            for (float v : s.renderPosition) {
                if (std::isnan(v)) std::abort();
            }
        }
    }
    if (crowd.listMisses != 0) std::abort();
    (void)crowd.renderInstances();
    return 0;
}
