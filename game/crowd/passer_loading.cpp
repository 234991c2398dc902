// The crowd's part of an area load: the animation catalogue (load step 7), the path file,
// the skins, the passers placed along the paths and the traffic's skins (step 8), and the
// releases that empty the crowd again.

#include <algorithm>
#include <cmath>

#include "formats/keyframe_sampling.h"
#include "game/crowd/passer_system.h"

namespace velmora::game {
namespace {

// The first track of a bank that has position keys; null when none has.
const formats::AnimTrack* positionTrack(const formats::AnimBank* bank) {
    if (bank == nullptr) return nullptr;
    for (const formats::AnimTrack& track : bank->tracks) {
        if (!track.translationKeys.empty()) return &track;
    }
    return nullptr;
}

// The nine values are read as three rows of three; element (r, c) moves to (c, r), so index 1
// takes m[3] and index 3 takes m[1].
PasserSystem::Mat3 transposed(const PasserSystem::Mat3& m) {
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

}  // namespace

// Drops the previous catalogue before reading, so a failed read or parse leaves no catalogue at
// all rather than the old one. Read errors are logged as they come; parse errors get the path put
// in front.
bool PasserSystem::loadAnimationBank(const std::string& name) {
    catalogue.reset();
    auto bytes = files.read("ANIMS/" + name);
    if (!bytes) {
        errors.add(bytes.error().message);
        return false;
    }
    auto parsed = formats::parseAni(bytes.value());
    if (!parsed) {
        errors.add("ANIMS/" + name + ": " + parsed.error().message);
        return false;
    }
    catalogue = std::move(parsed.value());
    return true;
}

// Path files are read from under TRAJECTOIRES/; the second argument is handed on, and
// loadPersoControlBanks leaves it unnamed.
bool PasserSystem::loadScenePaths(const std::string& name, std::uint32_t unused, const formats::Area& area) {
    return loadPersoControlBanks("TRAJECTOIRES/" + name, unused, area);
}

// Takes each passer's body out of the body set and clears its slot's in-use bit. The bit check
// makes a second call do nothing, and passers whose slot index is out of range are passed over.
// Slots must still exist, so this runs before slots are cleared.
void PasserSystem::removePasserBodies() {
    for (const Passer& passer : passers) {
        if (passer.slot < 0 || static_cast<std::size_t>(passer.slot) >= slots.size()) continue;
        Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
        if ((slot.flags & kInUse) == 0) continue;
        bodies.remove(kBodyBase + passer.slot);
        slot.flags &= ~kInUse;
    }
}

// Empties everything the crowd built for the last area before reading the new path file. Traffic
// and passer bodies are released first because both look up the slots that are cleared a few lines
// later.
bool PasserSystem::loadPersoControlBanks(const std::string& path, std::uint32_t, const formats::Area& area) {
    loadShadowMesh();
    traceCall(0x453450);
    paths.reset();
    traceCall(0x4541E0);

    releaseTraffic();
    removePasserBodies();
    if (!passers.empty()) resolvedSlot = -1;
    passers.clear();
    bank1Skins.clear();
    bank2Skins.clear();
    pendings.clear();
    slots.clear();
    listNodes.clear();
    interactionPasser = -1;

    // A read failure returns false with the crowd already emptied.
    auto bytes = files.read(path);
    if (!bytes) {
        errors.add(bytes.error().message);
        return false;
    }
    return loadPathBytes(path, bytes.value(), area);
}

// Parses and cross-checks the path file, then rebuilds the per-element list heads (one per node,
// point and lane, -1 meaning empty), the lock counts and the event switches. It places passers on
// the passer part of the node table and loads traffic for the rest. Nothing from a rejected file
// is kept: paths is assigned only after both checks pass.
bool PasserSystem::loadPathBytes(const std::string& path, std::span<const std::uint8_t> bytes, const formats::Area& area) {
    auto parsed = formats::parseOpt(bytes);
    if (!parsed) {
        errors.add(path + ": " + parsed.error().message);
        return false;
    }
    if (auto checked = formats::checkOptReferences(parsed.value()); !checked) {
        errors.add(path + ": " + checked.error().message);
        return false;
    }
    paths = std::move(parsed.value());
    const formats::OptFile& file = *paths;

    nodeHeads.assign(file.nodes.size(), -1);
    pointHeads.assign(file.points.size(), -1);
    laneHeads.assign(file.lanes.size(), -1);
    groupLocks.clear();
    // Each lock group starts from its own initial count; a nonzero count refuses entry in
    // advanceMoveSegment and updateBankRefCounts.
    for (const formats::OptLockGroup& g : file.pairs) groupLocks.push_back(g.initialCount);
    eventEnable.clear();
    // An event is switched on while its entry here is nonzero. It starts as the event's animation
    // id and is set to 0 while a passer uses it.
    for (const formats::OptEvent& e : file.events) eventEnable.push_back(e.animationId);
    pushedPasser = -1;
    pushedPasserTimer = 0.0f;
    pushedTraffic = -1;
    pushedTrafficTimer = 0.0f;

    // Slot i starts paired with list node i, and list node i points back at slot i; overtaking
    // later swaps these pairings.
    slots.assign(kSlotCount, Slot{});
    listNodes.resize(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i) {
        slots[static_cast<std::size_t>(i)].listNode = i;
        listNodes[static_cast<std::size_t>(i)] = {i, -1};
    }

    // Nodes from firstPasserNode up to firstTrafficNode carry passers, and nodes from
    // firstTrafficNode on carry traffic. When firstTraffic is not above firstPasser there is no
    // passer range and no passers are made.
    const std::uint32_t firstPasser = file.header.firstPasserNode;
    const std::uint32_t firstTraffic = file.header.firstTrafficNode;
    if (firstTraffic > firstPasser) {
        resolvedSlot = objectPersoSlot ? objectPersoSlot(1) : -1;
        nameCursor = {0, 0};
        // For one bank, skins are loaded only when the bank's class has a walk animation. Quotas
        // are then rescaled by the integer factor 100 / sum: for example, quotas 30 and 20 sum to
        // 50, the factor is 2, and they become 60 and 40. A sum above 100 gives factor 0 and every
        // quota 0.
        const auto loadBank = [&](int bank, const auto& names, std::uint32_t mask, std::vector<Skin>& into) {
            const formats::AniClass* cls = bankClass(bank);
            if (cls != nullptr && randomEntry(cls, kWalkKind) != nullptr) {
                into = loadSkins(std::vector<std::string>(names.begin(), names.end()), mask, 0, kPasserLodDistances, 0);
                traceCall(0x453E80);
                traceCall(0x453910);
            }
            std::int64_t sum = 0;
            for (const Skin& skin : into) sum += skin.quota;
            for (Skin& skin : into) skin.quota = sum == 0 ? 0 : skin.quota * static_cast<std::int32_t>(100 / sum);
            traceCall(0x453D50);
        };
        loadBank(1, kBank1SkinNames, area.bank1SkinMask, bank1Skins);
        loadBank(2, kBank2SkinNames, area.bank2SkinMask, bank2Skins);
        // Passers are made only when at least one bank has skins.
        if (!bank1Skins.empty() || !bank2Skins.empty()) {
            passers.assign(kPasserCount, Passer{});
            // A density above 4 counts as 4, so the factor runs from 5 (density 0) down to 1. For
            // example, density 2 with header spacing 10 gives 3 × 10 = 30, which buildPathObjects
            // widens to a gap of 1170.
            const float spacing = static_cast<float>(5 - std::min<std::uint32_t>(passerDensity, 4)) *
                                  static_cast<float>(file.header.passerSpacing);
            // The passer range is nodes first..firstTraffic-1. spawnPasser fills passers in order,
            // and kind 1 makes the placement read each slot back from passers.
            buildPathObjects(static_cast<int>(firstTraffic - firstPasser), static_cast<int>(firstPasser), spacing,
                             [this](int n) { return spawnPasser(n); }, 1);
            // Only passers that were actually placed on a path get a facing and a speed.
            for (Passer& passer : passers) {
                if (passer.slot >= 0 && (slots[static_cast<std::size_t>(passer.slot)].flags & kOnPath) != 0) {
                    calibratePasser(passer);
                }
            }
        }
    }

    // Traffic exists only when the node table reaches past firstTrafficNode.
    if (file.nodes.size() > firstTraffic) {
        // Bit 0 is always added to the vehicle mask, so vehicle name 0 is always tried. Vehicle
        // skins start their LOD list at level 1 and mark every node under each level with the node
        // flag.
        vehicleSkins = loadSkins(std::vector<std::string>(kVehicleSkinNames.begin(), kVehicleSkinNames.end()),
                                 std::uint32_t{area.vehicleSkinMask} | 1u, 1, kTrafficLodDistances, 0x4000000);
        trafficSkins = loadSkins(std::vector<std::string>(kTrafficSkinNames.begin(), kTrafficSkinNames.end()),
                                 area.trafficSkinMask, 0, kTrafficLodDistances, 0);
        for (TrafficObject& object : traffic) object = TrafficObject{};
        // The traffic scene is set up only with some skin loaded; otherwise trafficLoaded stays
        // false and releaseTraffic does nothing.
        if (!vehicleSkins.empty() || !trafficSkins.empty()) {
            trafficLoaded = true;
            initializeTrafficScene();
        }
        if (loadTrafficSound) loadTrafficSound();
    }

    // One pending record per event, all free (no event animation set).
    pendings.assign(file.events.size(), Pending{});
    return true;
}

// Builds one skin for each name whose mask bit is set: bit i selects names[i], so only the first
// 32 names can be picked. A model that fails to load still yields a skin holding just its name, so
// the result has an entry for every selected name.
std::vector<PasserSystem::Skin> PasserSystem::loadSkins(const std::vector<std::string>& names, std::uint32_t mask,
                                                       int firstLevel, const float* distances, std::uint32_t nodeFlag) {
    traceCall(0x4539B0);
    std::vector<Skin> skins;
    for (std::size_t i = 0; i < 32 && i < names.size(); ++i) {
        if ((mask & (1u << i)) == 0 || names[i].empty()) continue;
        Skin skin;
        skin.name = names[i];
        ModelResult model = models.model(skin.name + ".3DO");
        if (!model) {
            errors.add(model.error().message);
            skins.push_back(std::move(skin));
            continue;
        }
        traceCall(0x453A70);
        skin.model = model.value();
        const formats::ThreeDoModel& m = *skin.model;

        // Up to four parentless nodes of the model become the skin's levels, level 0 being the one
        // with the most triangles and quads.
        struct Root {
            std::int32_t node;
            std::uint64_t polygons;
            float size;
        };
        std::vector<Root> roots;
        for (std::size_t n = 0; n < m.nodes.size() && roots.size() < 4; ++n) {
            const formats::Node& node = m.nodes[n];
            if (node.parent != -1) continue;
            roots.push_back({static_cast<std::int32_t>(n), std::uint64_t{node.triangleCount} + node.quadCount,
                             node.sizeValue()});
        }
        // Most polygons first; equal counts keep their node order (four at most: an
        // insertion sort, which keeps that order and needs no buffer).
        for (std::size_t a = 1; a < roots.size(); ++a) {
            for (std::size_t b = a; b > 0 && roots[b - 1].polygons < roots[b].polygons; --b) std::swap(roots[b - 1], roots[b]);
        }

        // Root numbers are model-local; the tree's first scene base shifts them into the tree's
        // numbering, or by 0 when the tree has none.
        skin.tree = std::make_shared<SceneNodeTree>(skin.model);
        const std::int32_t base = skin.tree->sceneBase.empty() ? 0 : skin.tree->sceneBase[0];
        skin.levels = static_cast<std::int32_t>(roots.size());
        for (std::size_t j = 0; j < roots.size(); ++j) {
            skin.root[j] = base + roots[j].node;
            skin.size[j] = roots[j].size;
        }
        if (skin.levels > 0) {
            SceneNodeTree& tree = *skin.tree;
            // Feet are searched only below the most detailed level.
            skin.leftFoot = tree.findSubstring(skin.root[0], "Piedg");
            skin.rightFoot = tree.findSubstring(skin.root[0], "Piedd");
            for (std::int32_t j = 0; j < skin.levels; ++j) {
                const std::int32_t root = skin.root[static_cast<std::size_t>(j)];
                if (!tree.validNode(root)) continue;
                // The root mark: each level is lit as one object.
                tree.nodes[static_cast<std::size_t>(root)].objectLighting = true;
                // A nonzero flag (passed for vehicles) is OR-ed into every node under each level
                // root.
                if (nodeFlag != 0) {
                    tree.walkSubtree(root, [&tree, nodeFlag](std::int32_t n) {
                        tree.nodes[static_cast<std::size_t>(n)].flags |= nodeFlag;
                    });
                }
            }
        }
        // LOD entries start at firstLevel and take distances from index 0. For example, with three
        // levels and firstLevel 1, roots 1 and 2 get distances[0] and distances[1].
        for (std::int32_t j = firstLevel; j < skin.levels; ++j) {
            skin.lods.push_back({skin.root[static_cast<std::size_t>(j)], distances[j - firstLevel]});
        }
        skins.push_back(std::move(skin));
    }
    return skins;
}

// Walks the points of nodes first..first+count-1 in order, summing segment lengths. Each time the
// running sum exceeds spacing × 39, it places the next object at the start of the current segment
// and restarts the sum. The sum carries over from node to node, so spacing is measured along the
// whole range rather than per node.
void PasserSystem::buildPathObjects(int count, int first, float spacing, const std::function<int(int)>& spawn,
                                    int kind) {
    traceCall(0x453B40);
    if (!paths || count <= 0 || first < 0) return;
    formats::OptFile& file = *paths;
    const float gap = spacing * 39.0f;
    float distance = 0.0f;
    int made = 0;
    for (int k = 0; k < count; ++k) {
        const std::size_t nodeIndex = static_cast<std::size_t>(first) + static_cast<std::size_t>(k);
        // Placement stops at the end of the node table.
        if (nodeIndex >= file.nodes.size()) return;
        formats::OptNode& node = file.nodes[nodeIndex];
        if (node.pointCount == 0) continue;
        Vec3 position = node.origin;
        // This is the list the object joins. It is the node's own list for the first point, then
        // the list of the point just walked, matching elementHead: point p ≥ 2 uses
        // pointHeads[firstPoint + p - 2].
        std::int32_t* head = &nodeHeads[nodeIndex];
        for (int j = 0; j < node.pointCount; ++j) {
            const std::size_t pointIndex = std::size_t{node.firstPoint} + static_cast<std::size_t>(j);
            const Vec3& d = file.points[pointIndex].delta;
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (distance > gap) {
                const int answer = spawn(made);
                // A negative answer (no slot left or no more objects) ends placement altogether.
                if (answer < 0) return;
                const std::int32_t s = kind == 1 ? passers[static_cast<std::size_t>(made)].slot
                                                 : traffic[static_cast<std::size_t>(made)].slot;
                if (s >= 0 && static_cast<std::size_t>(s) < slots.size()) {
                    Slot& slot = slots[static_cast<std::size_t>(s)];
                    slot.cursor = position;
                    slot.segmentStart = position;
                    slot.point = j + 1;
                    pushFront(*head, slot.listNode);
                    slot.node = static_cast<std::int32_t>(nodeIndex);
                    // A point that repeats its predecessor has no direction: the slot then
                    // faces nowhere and walks on to the next point in its first step.
                    slot.direction = length > 0.0f ? Vec3{d[0] / length, d[1] / length, d[2] / length} : Vec3{};
                    // The body starts 117 units behind the cursor in x and z, so from the first
                    // step it walks after its cursor.
                    slot.body = {position[0] - slot.direction[0] * 117.0f, position[1],
                                 position[2] - slot.direction[2] * 117.0f};
                    // Distances left on a segment are kept in 256ths; followPathStep divides each
                    // step by 256.
                    slot.remaining = length * 256.0f;
                    // A node without lanes is given one in the loaded path data, so the modulo
                    // below is always defined.
                    if (node.laneCount == 0) node.laneCount = 1;
                    // The counter stays within 31 bits and advances on each pick, so successive
                    // objects on a node spread over its lanes in turn.
                    pickCounter = (pickCounter + 1) & 0x7FFFFFFFu;
                    slot.lane = node.firstLane + static_cast<std::int32_t>(pickCounter % node.laneCount);
                    slot.flags |= kOnPath;
                }
                distance = 0.0f;
                ++made;
            }
            distance += length;
            head = &pointHeads[pointIndex];
            for (int c = 0; c < 3; ++c) position[static_cast<std::size_t>(c)] += d[static_cast<std::size_t>(c)];
        }
    }
}

// Claims a slot for passer n, picks its bank, skin and name, and starts a walk animation at the
// slot's cursor. The slot is claimed and owned even when no skin is loaded; the passer then gets
// nothing more.
int PasserSystem::spawnPasser(int n) {
    traceCall(0x453ED0);
    if (n < 0 || n >= kPasserCount || static_cast<std::size_t>(n) >= passers.size()) return -1;
    const int s = allocateSlot();
    if (s < 0) return -1;
    Passer& passer = passers[static_cast<std::size_t>(n)];
    Slot& slot = slots[static_cast<std::size_t>(s)];
    passer.slot = s;
    slot.flags |= kInUse;
    slot.ownerKind = 1;
    slot.owner = n;
    const int r = rand(kBankSite);
    if (bank1Skins.empty() && bank2Skins.empty()) return n;
    // Bank 2 is taken when it has skins and either the draw is odd or bank 1 is empty. Otherwise
    // bank 1 is taken, which then must have skins, so front() below has an element.
    const int bank = !bank2Skins.empty() && ((r & 1) != 0 || bank1Skins.empty()) ? 2 : 1;
    std::vector<Skin>& skins = bank == 2 ? bank2Skins : bank1Skins;
    // The first skin with quota left is used and charged one; once every quota is spent, each
    // further passer gets the bank's first skin.
    Skin* skin = &skins.front();
    for (Skin& candidate : skins) {
        if (candidate.quota > 0) {
            --candidate.quota;
            skin = &candidate;
            break;
        }
    }
    std::int32_t& cursor = nameCursor[static_cast<std::size_t>(bank - 1)];
    const char* const* names = bank == 2 ? kAltNames.data() : kPrimaryNames.data();
    // A null entry ends each name list, so the cursor wraps to the first name; each bank keeps its
    // own cursor.
    if (names[cursor] == nullptr) cursor = 0;
    passer.name = names[cursor];
    ++cursor;

    slot.skin = skin;
    slot.level = 1;
    slot.order = ++sequence;
    slot.hostArea = -1;
    slot.bodyId = bodies.addDynamic(kBodyBase + s);
    passer.bank = bank;
    startAnimation(passer, slot, randomEntry(bankClass(bank), kWalkKind));
    slot.renderPosition = {slot.cursor[0], slot.cursor[1] - passer.size, slot.cursor[2]};
    passer.size = skin->size[0];
    // The collision radius is half the size of the most detailed level.
    slot.radius = skin->size[0] / 2.0f;
    return n;
}

// Measures the horizontal root travel of the first position track from frame 1 to frame length-1.
// It scales this by 256 and divides by the frame count, giving a speed in the same 256ths that the
// path cursor uses.
float PasserSystem::naturalSpeed(const Passer& passer, const Slot& slot) const {
    if (passer.animation == nullptr || !passer.animation->hasBank) return 0.0f;
    const formats::AnimTrack* track = positionTrack(&passer.animation->bank);
    // A bank of fewer than two frames has no stride to measure (and would divide by zero).
    if (track == nullptr || !(passer.length >= 2.0f)) return 0.0f;
    const Vec3 d = interpolateTrackPosition(*track, &slot.orientation, 1.0f, passer.length - 1.0f);
    return std::sqrt(d[0] * d[0] + d[2] * d[2]) * 256.0f / passer.length;
}

void PasserSystem::calibratePasser(Passer& passer) {
    Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
    // The slot faces its segment's horizontal direction before the stride is measured, since the
    // sampled motion is turned by this orientation.
    slot.orientation = transposed(lookAlongBasis(slot.direction[0], 0.0f, slot.direction[2]));
    traceCall(0x453D80);
    const float natural = naturalSpeed(passer, slot);
    // The draw is a 15-bit value; an override's answer is folded into the same ten steps.
    const int r = rand(kSpeedFactorSite);
    // Step 0 gives k = 1.25, step 5 gives 1.0 and step 9 gives 0.80. For example, a natural speed
    // of 300 with step 3 becomes 330. The same k also scales animation playback each update.
    const int step = static_cast<int>(static_cast<unsigned>(r) % 10u);
    const float k = 1.0f + 0.05f * static_cast<float>(5 - step);
    slot.baseSpeed = natural * k;
    slot.speed = slot.baseSpeed;
    passer.speedFactor = k;
}

// Gives the natural speed of the passer's slot, or 0 when its slot index is out of range.
float PasserSystem::boundingRadius(const Passer& passer) const {
    traceCall(0x453D80);
    if (passer.slot < 0 || static_cast<std::size_t>(passer.slot) >= slots.size()) return 0.0f;
    return naturalSpeed(passer, slots[static_cast<std::size_t>(passer.slot)]);
}

// Restarts at frame 1 with no root lift. An animation without a bank keeps the previous length and
// track.
void PasserSystem::startAnimation(Passer& passer, Slot& slot, const formats::AniAnimation* animation) {
    passer.animation = animation;
    passer.time = 1.0f;
    slot.frame = 1.0f;
    passer.rootY = 0.0f;
    if (animation != nullptr && animation->hasBank) {
        passer.length = static_cast<float>(animation->bank.frameCount);
        slot.track = &animation->bank;
    }
}

// Uses the same order as loadPersoControlBanks: traffic and passer bodies go before the slots they
// look up, and here the list heads are dropped as well.
void PasserSystem::freePersoControl() {
    paths.reset();
    releaseTraffic();
    removePasserBodies();
    passers.clear();
    bank1Skins.clear();
    bank2Skins.clear();
    pendings.clear();
    slots.clear();
    listNodes.clear();
    nodeHeads.clear();
    pointHeads.clear();
    laneHeads.clear();
    interactionPasser = -1;
}

// Runs only once traffic was loaded. In-use traffic slots lose their bodies and live voices are
// freed. The camera object is saved before the objects are reset, and the skins go last.
void PasserSystem::releaseTraffic() {
    if (!trafficLoaded) return;
    for (TrafficObject& object : traffic) {
        if (object.slot >= 0 && static_cast<std::size_t>(object.slot) < slots.size()) {
            Slot& slot = slots[static_cast<std::size_t>(object.slot)];
            if ((slot.flags & kInUse) != 0) {
                bodies.remove(kBodyBase + object.slot);
                slot.flags &= ~kInUse;
            }
        }
        if (object.voice != -1) {
            if (freeTrafficSound) freeTrafficSound(object.voice);
            object.voice = -1;
        }
    }
    saveCameraObject();
    for (TrafficObject& object : traffic) object = TrafficObject{};
    vehicleSkins.clear();
    trafficSkins.clear();
    trafficLoaded = false;
}

// Keeps paths, slots, lists and traffic; only passers, their bodies and their skins go.
void PasserSystem::releasePassers() {
    removePasserBodies();
    passers.clear();
    bank1Skins.clear();
    bank2Skins.clear();
}

}  // namespace velmora::game
