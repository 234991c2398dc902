// Sound emitters bound to scene objects and the timed effects of cinematic animations.
#include <cmath>

#include "game/effects/effect_system.h"

namespace velmora::game {

void EffectSystem::resetObjectEmitter(ObjectEmitter& emitter) { emitter = ObjectEmitter{}; }

// Gives each flagged key the first emitter entry whose object code matches it, taking records from
// a cursor that only moves forward. Returns true when there is nothing to build, and false when a
// matching entry finds no free record; records already filled stay filled.
bool EffectSystem::buildObjectEmitters(Bank& bank, const std::vector<SceneObjectKey>& keys) {
    if (!bank.effects || bank.effects->emitters.empty() || keys.empty()) return true;
    std::size_t c = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Skipped keys still count: the stored object index is the key's position k.
        if (!keys[k].flagged) continue;
        for (const formats::SceneEffects::SoundEmitterEntry& entry : bank.effects->emitters) {
            if (entry.objectCode != keys[k].code) continue;
            while (c < objectEmitterPool.size() && objectEmitterPool[c].remaining != 0.0f) ++c;
            if (c >= objectEmitterPool.size()) return false;
            ObjectEmitter& record = objectEmitterPool[c];
            record.remaining = 0.0f;
            record.objectIndex = static_cast<std::int32_t>(k);
            const formats::SfxSlot* slot = entry.slotId != 0 ? findSlot(bank, entry.slotId) : nullptr;
            // A missing slot leaves the claimed record at zero remaining and the cursor unmoved,
            // so the next matching entry for this key reuses it.
            if (slot == nullptr) continue;
            record.slot = slot;
            record.sceneId = bank.sceneId;
            record.active = 1;
            record.remaining = entry.duration;
            record.voice = -1;
            // A random start phase staggers emitters: with interval 3.7 the divisor is 3, so a
            // draw of 10 starts the phase at 1.
            if (entry.interval > 0.0f) {
                const int r = draw(kSiteEmitterPhase);
                record.interval = entry.interval;
                const float whole = std::trunc(entry.interval);
                // An interval past the integer range behaves as a huge divisor: the draw stays.
                if (whole >= 2147483648.0f) {
                    record.phase = static_cast<float>(r);
                } else {
                    const std::int32_t divisor = static_cast<std::int32_t>(whole);
                    record.phase = divisor == 0 ? 0.0f : static_cast<float>(r % divisor);
                }
            }
            ++c;
            break;
        }
    }
    return true;
}

// Expired records release their voice; live ones count down lifetime and phase, and each time the
// phase reaches the interval they fire if their node lies within the listener's range. Nothing
// runs without a listener position.
void EffectSystem::updateObjectEmitters(float step) {
    if (!listener) return;
    Vec3 where{};
    float range = 0.0f;
    if (!listener(where, range)) return;
    // Squared distances are compared in double; with range 10 a node exactly 10 away counts as out
    // of range.
    const double range2 = static_cast<double>(range) * range;
    for (std::size_t i = 0; i < objectEmitterPool.size(); ++i) {
        ObjectEmitter& e = objectEmitterPool[i];
        // The voice is released and the slot cleared only while a voice is held, so later passes
        // skip it.
        if (e.remaining <= 0.0f) {
            if (e.voice != -1 && e.slot != nullptr) {
                if (freeVoice) freeVoice(e.voice);
                e.voice = -1;
                e.slot = nullptr;
            }
            continue;
        }
        e.remaining -= step;
        // With interval 2 and step 0.5 the emitter fires on every fifth update (phase 0, 0.5, 1,
        // 1.5, 2); interval 0 fires each update.
        if (e.phase < e.interval) {
            e.phase += step;
            continue;
        }
        e.phase = 0.0f;
        if (e.slot == nullptr || !nodePosition) continue;
        Vec3 node{};
        if (!nodePosition(e.sceneId, e.objectIndex, node)) continue;
        const double dx = static_cast<double>(node[0]) - where[0];
        const double dy = static_cast<double>(node[1]) - where[1];
        const double dz = static_cast<double>(node[2]) - where[2];
        // Leaving the range frees a held voice, so a looped sound starts again on return.
        if (dx * dx + dy * dy + dz * dz >= range2) {
            if (e.voice != -1) {
                if (freeVoice) freeVoice(e.voice);
                e.voice = -1;
            }
            continue;
        }
        std::uint32_t mute = 0;
        // Flag 0x4000 slots keep one looping voice, started only while none is held and tagged
        // with the record index plus 0x10000; the spawned emitter then gets mute 1.
        if (e.slot->flags & 0x4000) {
            if (e.voice == -1) {
                e.voice = playSound ? static_cast<std::int16_t>(playSound(
                                          e.sceneId, static_cast<std::int16_t>(e.slot->soundId), true, &node,
                                          117.0f, 390.0f, static_cast<std::uint32_t>(i) | 0x10000))
                                    : -1;
            }
            mute = 1;
        }
        const std::int32_t b = bankOf(e.sceneId);
        if (b >= 0) spawnEmitter(b, *e.slot, node, mute, nullptr);
    }
}

// Records whose remaining went negative are still listed; zero remaining or no slot are not.
std::vector<EffectSystem::ObjectEmitterInfo> EffectSystem::objectEmitters(std::uint32_t sceneId) const {
    std::vector<ObjectEmitterInfo> out;
    for (const ObjectEmitter& e : objectEmitterPool) {
        if (e.slot != nullptr && e.active && e.sceneId == sceneId && e.remaining != 0.0f) {
            out.push_back({e.slot->id, e.objectIndex, e.remaining, e.interval, e.phase});
        }
    }
    return out;
}

namespace {

const formats::SfxAnimRecord* findRecord(const std::vector<formats::SfxAnimRecord>& records, std::int32_t id) {
    for (const formats::SfxAnimRecord& r : records) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

// Flag bit 0x8 enables part A and 0x10 part B; time, active and position are left untouched.
void copyRecord(EffectSystem::AnimSfxBlock& block, const formats::SfxAnimRecord& r) {
    block.a.effect = r.effectA;
    block.a.start = r.startA;
    block.a.end = r.endA;
    block.a.node = r.nodeA;
    block.a.enabled = (r.flags & 0x8) != 0;
    block.b.effect = r.effectB;
    block.b.start = r.startB;
    block.b.end = r.endB;
    block.b.node = r.nodeB;
    block.b.enabled = (r.flags & 0x10) != 0;
}

}  // namespace

// Returns true when there is no block or a part ends normally, false after an error message when
// the record or a node is missing. Part B runs on every call after part A, each with its own time.
bool EffectSystem::updateObjectSfx(std::uint32_t sceneId, std::uint64_t animationIndex,
                                   const ObjectSfxContext& context) {
    auto found = objectSfxBlocks.find({sceneId, animationIndex});
    if (found == objectSfxBlocks.end()) return true;
    AnimSfxBlock& block = found->second;

    // Locates a part's node; false when the node is missing (an error text was added).
    auto locate = [&](AnimSfxPart& part, const Vec3* displacement, Vec3& answer) {
        // The node number comes from the file: wraps rather than overflowing at the bottom end.
        const std::int32_t n =
            part.node == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(part.node) - 1u);
        Vec3 result{};
        // Without locateNode the node counts as missing. Result 1 tracks a position: the first
        // lookup stores it and later ones move it by the displacement; other nonzero results are
        // used once.
        const int r = context.locateNode ? context.locateNode(n, result) : 0;
        if (r == 0) {
            addMessage("for Cin-SFX, Object with hID " + std::to_string(n) + " not found");
            return false;
        }
        if (r == 1) {
            if (displacement == nullptr) {
                part.position = result;
            } else {
                for (int j = 0; j < 3; ++j) part.position[j] += (*displacement)[j];
            }
            answer = part.position;
        } else {
            answer = result;
        }
        return true;
    };

    // Part A.
    {
        AnimSfxPart& a = block.a;
        const bool was = a.active;
        std::uint32_t fresh = 0;
        bool toB = false;
        // First activation copies the record again, locates the node and sets fresh for
        // instantiate; a length of zero or less ends the part at once.
        if (!a.active) {
            const formats::SfxAnimRecord* record = findRecord(objectSfxRecords, block.recordId);
            if (record == nullptr) {
                addMessage("Error while retrieving sfx for cinematic object");
                return false;
            }
            copyRecord(block, *record);
            a.time = 0.0f;
            a.active = true;
            Vec3 answer{};
            if (!locate(a, nullptr, answer)) return false;
            fresh = 1;
            if (!(context.length > 0.0f)) {
                a.active = false;
                a.time = 0.0f;
                toB = true;
            }
        } else if (context.length <= a.time) {
            a.active = false;
            a.time = 0.0f;
            toB = true;
        }
        if (!toB) {
            const float t = a.time;
            const Vec3* d = was ? &context.displacement : nullptr;
            Vec3 answer{};
            // Before start the node is only tracked; from start to end inclusive an enabled part
            // instantiates its effect each call; after that only a disabled, already running part
            // keeps following the displacement.
            if (t < a.start) {
                if (!locate(a, d, answer)) return false;
            } else if (a.enabled) {
                if (t <= a.end) {
                    if (!locate(a, d, answer)) return false;
                    instantiate(a.effect, answer, fresh);
                }
            } else if (was) {
                if (!locate(a, &context.displacement, answer)) return false;
            }
            a.time += context.step;
        }
    }

    // Part B.
    {
        AnimSfxPart& b = block.b;
        const bool was = b.active;
        std::uint32_t fresh = 0;
        // Part B repeats A's steps, but its copyRecord also rewrites A's copied fields, and a zero
        // length or finished time returns at once.
        if (!b.active) {
            const formats::SfxAnimRecord* record = findRecord(objectSfxRecords, block.recordId);
            if (record == nullptr) {
                addMessage("Error while retrieving sfx for cinematic object");
                return false;
            }
            copyRecord(block, *record);
            b.active = true;
            b.time = 0.0f;
            fresh = 1;
            if (!(context.length > 0.0f)) {
                b.active = false;
                b.time = 0.0f;
                return true;
            }
        } else if (context.length <= b.time) {
            b.active = false;
            b.time = 0.0f;
            return true;
        }
        const float t = b.time;
        const Vec3* d = was ? &context.displacement : nullptr;
        Vec3 answer{};
        if (t < b.start) {
            if (!locate(b, d, answer)) return false;
        } else if (b.enabled) {
            if (t <= b.end) {
                if (!locate(b, d, answer)) return false;
                instantiate(b.effect, answer, fresh);
            }
        } else if (was) {
            if (!locate(b, &context.displacement, answer)) return false;
        }
        b.time += context.step;
    }
    return true;
}

}  // namespace velmora::game
