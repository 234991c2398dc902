/*
 * Manages effect banks and pools: scene-script sprite models, a global bank and up to two scene
 * banks, emitters, object emitters, voices and a fixed pool of billboard sprites. Loading fills a
 * bank and builds its runtime path state, and unloading tears down everything that points into
 * that bank first. The spawn functions look up a slot by id and pass it to spawnEmitter. Sprites
 * are allocated from the pool, linked into a per-scene list kept in sceneSprites, and must be
 * unlinked or have their links cleared before release. update runs the object emitter, path and
 * emitter passes once per step.
 */
#include "game/effects/effect_system.h"

#include <algorithm>
#include <cstring>

namespace velmora::game {

namespace {

// EffectSprite stores its scene as a signed int; this turns it back into the unsigned key that
// sceneSprites is indexed by.
std::uint32_t sceneKey(std::int32_t id) { return static_cast<std::uint32_t>(id); }

}  // namespace

// The Nth sprite block of the script pairs with entry N of spriteTable. Blocks of other kinds are
// skipped and do not use up an entry. Extra sprite blocks beyond the table are ignored.
Result<std::vector<EffectSpriteModel>> loadScxSprites(const GameFiles& files, const std::string& name,
                                                      const formats::Scx& scx) {
    std::vector<EffectSpriteModel> out;
    // With no sprite table the script file is never read, and the result is an empty list.
    if (scx.spriteTable.empty()) return out;
    auto bytes = files.read("SCPTDATA/" + name);
    if (!bytes) return bytes.error();
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes).value());
    const std::vector<std::uint8_t>& file = *shared;
    std::size_t h = 0;
    for (const formats::ScxBlock& block : scx.blocks) {
        if (block.kind != formats::ScxBlock::kSprite) continue;
        // h counts only sprite blocks, so it stays in step with spriteTable.
        if (h >= scx.spriteTable.size()) break;
        // The model sits at the block's data offset; its texture bytes follow it.
        const std::uint64_t offset = block.dataOffset;
        const std::uint64_t size = block.size;
        const std::uint64_t extra = block.size2;
        // The checks are written as subtractions so that no sum can wrap. For example, with a
        // 100-byte file, offset 90, size 8 and extra 5: 5 > 100 - 90 - 8 = 2, so the block is
        // rejected.
        if (offset > file.size() || size > file.size() - offset || extra > file.size() - offset - size) {
            return makeError(name + ": sprite block past end of file");
        }
        const auto modelBytes = std::span<const std::uint8_t>(file).subspan(offset, size);
        auto parsed = formats::parseThreeDo(modelBytes);
        const formats::ScxSprite& entry = scx.spriteTable[h];
        if (!parsed) return makeError(name + ": sprite " + entry.name + ": " + parsed.error().message);
        auto model = std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
        // The texture bytes are copied into their own vector, so the model does not depend on the
        // lifetime of the file buffer.
        model->textureData = std::make_shared<const std::vector<std::uint8_t>>(
            file.begin() + static_cast<std::ptrdiff_t>(offset + size),
            file.begin() + static_cast<std::ptrdiff_t>(offset + size + extra));
        // The name carries the file, the sprite's ordinal and its table name; parse errors above
        // use the table name only.
        model->name = name + ", sprite " + std::to_string(h) + " (" + entry.name + ")";
        out.push_back({entry.id, std::move(model)});
        ++h;
    }
    return out;
}

// Every pool gets its full size here, so a sprite or particle index stays valid for the object's
// life.
EffectSystem::EffectSystem()
    : sprites(kSpriteCount),
      emitters(kEmitterCount),
      objectEmitterPool(kObjectEmitterCount),
      voicePool(kVoiceCount),
      particles(kParticleCount) {}

// The override wins even when a generator is set. With neither, 0 is returned and nothing is
// consumed.
int EffectSystem::draw(std::uint32_t site) {
    if (randomOverride) return randomOverride(site);
    if (random != nullptr) return random->rand(site);
    return 0;
}

void EffectSystem::addMessage(const std::string& text) {
    messages.add(text);
}

// Only banks 1 and 2 are matched, so the global bank 0 never answers here. A return of -1 means
// the scene is not loaded.
std::int32_t EffectSystem::bankOf(std::uint32_t sceneId) const {
    if (banks[1].loaded && banks[1].sceneId == sceneId) return 1;
    if (banks[2].loaded && banks[2].sceneId == sceneId) return 2;
    return -1;
}

// Returns the first slot with this id, as a pointer into the bank's shared effect tables. It stays
// valid only while the bank keeps those tables.
const formats::SfxSlot* EffectSystem::findSlot(const Bank& bank, std::int32_t id) const {
    if (!bank.effects) return nullptr;
    for (const formats::SfxSlot& slot : bank.effects->slots) {
        if (slot.id == id) return &slot;
    }
    return nullptr;
}

// Runtimes are rebuilt in file order, so path and group indices match the indices of
// effects->paths and effects->nodeGroups.
void EffectSystem::makePathRuntimes(Bank& bank) {
    bank.paths.clear();
    bank.groups.clear();
    for (const formats::SfxPath& p : bank.effects->paths) {
        PathRuntime r;
        r.id = p.id;
        r.name = p.name;
        r.startMode = p.startMode;
        r.owner = p.owner;
        r.groupId = p.groupId;
        r.parentKind = p.parentKind;
        r.parentId = p.parentId;
        r.effect = p.effect;
        r.wait = p.wait;
        r.time = p.time;
        r.passes = p.passes;
        r.pass = p.pass;
        r.flags = p.flags;
        bank.paths.push_back(std::move(r));
    }
    for (const formats::SfxNodeGroup& g : bank.effects->nodeGroups) {
        GroupRuntime r;
        r.id = g.id;
        r.name = g.name;
        r.length = g.value;
        r.nodes = g.nodes;
        // Each node gets a default, unresolved NodeRuntime, so runtimes and nodes always have the
        // same length.
        r.runtimes.resize(g.nodes.size());
        bank.groups.push_back(std::move(r));
    }
}

// Returns false for null effects, or when both scene banks are already occupied; the caller must
// unload one first.
bool EffectSystem::load(std::uint32_t sceneId, std::shared_ptr<const formats::SceneEffects> effects,
                        std::vector<EffectSpriteModel> spriteModels, std::uint32_t deferObjects,
                        const std::vector<SceneObjectKey>& keys, const std::vector<std::int16_t>& animationIds) {
    if (!effects) return false;
    std::uint32_t target = 0;
    if (!banks[1].loaded) {
        target = 1;
    } else if (!banks[2].loaded) {
        target = 2;
    } else {
        return false;
    }
    Bank& bank = banks[target];
    // Resets the target bank so that nothing from an earlier occupant survives in it.
    bank = Bank{};
    bank.loaded = true;
    bank.sceneId = sceneId;
    bank.effects = std::move(effects);
    bank.sprites = std::move(spriteModels);
    const formats::SceneEffects& fx = *bank.effects;

    // A bank with paths or node groups becomes the path bank.
    if (!fx.paths.empty() || !fx.nodeGroups.empty()) {
        bank.hasPaths = true;
        pathBank = target;
        makePathRuntimes(bank);
    } else {
        bank.hasPaths = false;
        // With no paths of its own, this bank clears the paths of a different loaded path bank.
        // pathBank itself is not changed here.
        if ((pathBank == 1 || pathBank == 2) && pathBank != target && banks[pathBank].loaded) {
            Bank& old = banks[pathBank];
            old.paths.clear();
            old.groups.clear();
            old.hasPaths = false;
        }
    }

    // Object-animation effects follow the most recent scene that has anim records.
    if (!fx.animRecords.empty()) {
        objectSfxScene = static_cast<std::int32_t>(sceneId);
        std::size_t first = fx.animRecords.size();
        std::size_t n = 0;
        for (std::size_t i = 0; i < fx.animRecords.size(); ++i) {
            // Bit 0x80 marks the records to copy. The copy takes n records from the first flagged
            // one: flags at indices 2, 3 and 4 of 6 give first 2, n 3, and a copy of indices 2 to
            // 4.
            if (fx.animRecords[i].flags & 0x80) {
                if (first == fx.animRecords.size()) first = i;
                ++n;
            }
        }
        if (n > 0) {
            const std::size_t last = std::min(first + n, fx.animRecords.size());
            objectSfxRecords.assign(fx.animRecords.begin() + static_cast<std::ptrdiff_t>(first),
                                    fx.animRecords.begin() + static_cast<std::ptrdiff_t>(last));
            for (const formats::SfxAnimRecord& record : objectSfxRecords) {
                for (std::size_t k = 0; k < animationIds.size(); ++k) {
                    // Each record binds to the first animation index with its animation id. A
                    // later record with the same id overwrites the block stored at that key.
                    if (animationIds[k] == record.animationId) {
                        AnimSfxBlock block;
                        block.recordId = record.id;
                        objectSfxBlocks[{sceneId, static_cast<std::uint64_t>(k)}] = block;
                        break;
                    }
                }
            }
        }
    }

    // Object emitters whose scene no longer has a bank are reset, because their slot pointers
    // refer to freed tables.
    for (ObjectEmitter& e : objectEmitterPool) {
        if (e.active && bankOf(e.sceneId) < 0) resetObjectEmitter(e);
    }

    // A nonzero deferObjects returns before object emitters are built and before any paths are
    // auto-started.
    if (deferObjects != 0) return true;

    // Paths with start mode 1 and no owner start at depth 0, but only when building the object
    // emitters succeeded.
    if (buildObjectEmitters(bank, keys)) {
        if ((pathBank == 1 || pathBank == 2) && banks[pathBank].loaded && banks[pathBank].hasPaths) {
            Bank& pb = banks[pathBank];
            for (std::size_t p = 0; p < pb.paths.size(); ++p) {
                if (pb.paths[p].startMode == 1 && pb.paths[p].owner == -1) {
                    activatePath(pb, static_cast<std::int32_t>(p), 0);
                }
            }
        }
    }
    return true;
}

void EffectSystem::loadGlobal(std::shared_ptr<const formats::SceneEffects> effects,
                              std::vector<EffectSpriteModel> spriteModels) {
    // Running emitters point into the old tables and live particles show the old sprite
    // models; both go now. Particles of the scene banks run on.
    for (Emitter& e : emitters) {
        if (e.bank == 0) resetEmitter(e);
    }
    // Particles showing the old global sprite models end before the models are replaced.
    releaseParticlesShowing(banks[0].sprites);
    Bank& bank = banks[0];
    bank = Bank{};
    bank.loaded = true;
    bank.global = true;
    bank.effects = std::move(effects);
    bank.sprites = std::move(spriteModels);
    // Null effects leave bank 0 marked loaded but empty, so findGlobalSlot then returns null.
    if (!bank.effects) return;
    bank.defaultSlot = bank.effects->defaultSlot;
    // The slot is at most 80 bytes. When the file's slot is shorter and a tail is set, the missing
    // bytes come from the tail at the same offsets. For example, with size 64, bytes 0 to 63 come
    // from the file and bytes 64 to 79 come from defaultSlotTail, and the result is parsed again.
    const std::size_t length = std::min<std::size_t>(bank.effects->defaultSlotSize, 80);
    if (hasDefaultSlotTail && length < 80) {
        std::array<std::uint8_t, 80> bytes{};
        std::memcpy(bytes.data(), bank.effects->defaultSlotBytes.data(), length);
        std::memcpy(bytes.data() + length, defaultSlotTail.data() + length, 80 - length);
        bank.defaultSlot = formats::parseSfxSlot(bytes);
    }
}

// Teardown runs in an order that drops all users of the bank's tables and sprites before the bank
// itself is reset.
void EffectSystem::unload(std::uint32_t sceneId) {
    const std::int32_t b = bankOf(sceneId);
    if (b < 0) return;
    for (Emitter& e : emitters) {
        if (e.bank == b) resetEmitter(e);
    }
    for (auto it = objectSfxBlocks.begin(); it != objectSfxBlocks.end();) {
        if (it->first.first == sceneId) {
            it = objectSfxBlocks.erase(it);
        } else {
            ++it;
        }
    }
    // Object emitters of the scene are silenced and lose their voice, but stay active until load
    // resets them.
    for (ObjectEmitter& e : objectEmitterPool) {
        if (e.active && e.sceneId == sceneId) {
            e.remaining = 0.0f;
            e.voice = -1;
        }
    }
    releaseParticles();
    // The list head goes first; the links of each sprite are then cleared by hand, since
    // unlinkSprite could no longer update the head.
    sceneSprites.erase(sceneId);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].inUse && sprites[i].sceneId == static_cast<std::int32_t>(sceneId)) {
            // The head is gone already: drop the links directly.
            sprites[i].sceneId = -1;
            sprites[i].next = -1;
            sprites[i].prev = -1;
            releaseSprite(static_cast<std::int32_t>(i));
            for (Voice& v : voicePool) {
                // Live voices that held this sprite are detached so they do not refer to a freed
                // pool slot.
                if (v.number != 0 && v.sprite == static_cast<std::int32_t>(i)) v.sprite = -1;
            }
        }
    }
    // The bank is reset last, after every emitter that pointed into its slots has been reset.
    banks[static_cast<std::size_t>(b)] = Bank{};
}

void EffectSystem::unloadGlobal() {
    for (Emitter& e : emitters) {
        if (e.bank == 0) resetEmitter(e);
    }
    releaseParticles();
    banks[0] = Bank{};
}

// ---- starting effects ----

const formats::SfxSlot* EffectSystem::findGlobalSlot(std::int32_t id, bool fallback) const {
    // Global lookups ignore the scene banks entirely.
    const Bank& bank = banks[0];
    if (!bank.loaded || !bank.effects) return nullptr;
    if (const formats::SfxSlot* slot = findSlot(bank, id)) return slot;
    // With fallback, an unknown id resolves to the bank's default slot, so spawnById,
    // spawnByDescriptor and emitTrail still spawn something.
    return fallback ? &bank.defaultSlot : nullptr;
}

bool EffectSystem::spawnById(std::int32_t id, const Vec3& position, const std::array<float, 9>* orientation,
                             std::uint32_t mute) {
    const formats::SfxSlot* slot = findGlobalSlot(id, true);
    if (slot == nullptr) return false;
    spawnEmitter(0, *slot, position, mute, orientation);
    return true;
}

bool EffectSystem::spawnByDescriptor(const formats::EffectDescriptor* descriptor, const Vec3& position,
                                     const std::array<float, 9>* orientation, std::uint32_t mute) {
    if (descriptor == nullptr || descriptor->spawnSlot == 0) return false;
    const formats::SfxSlot* slot = findGlobalSlot(descriptor->spawnSlot, true);
    if (slot == nullptr) return false;
    spawnEmitter(0, *slot, position, mute, orientation);
    return true;
}

bool EffectSystem::emitTrail(const formats::EffectDescriptor* descriptor, const Vec3& position,
                             const std::array<float, 9>* orientation) {
    if (descriptor == nullptr || descriptor->trailSlot == 0) return false;
    const formats::SfxSlot* slot = findGlobalSlot(descriptor->trailSlot, true);
    if (slot == nullptr) return false;
    spawnEmitter(0, *slot, position, 0, orientation);
    return true;
}

bool EffectSystem::triggerImpact(const formats::EffectDescriptor* descriptor, const Vec3& position,
                                 const std::array<float, 9>* orientation) {
    if (descriptor == nullptr || descriptor->impactSlot == 0) return false;
    // Impacts do not use the fallback: an unknown impact slot spawns nothing and returns false.
    const formats::SfxSlot* slot = findGlobalSlot(descriptor->impactSlot, false);
    if (slot == nullptr) return false;
    spawnEmitter(0, *slot, position, 0, orientation);
    return true;
}

bool EffectSystem::spawnAtScenePosition(std::int32_t id, const Vec3& position, std::uint32_t mute) {
    // Id 0 means no effect; it is rejected before the lookup.
    if (id == 0) return false;
    const formats::SfxSlot* slot = findGlobalSlot(id, false);
    if (slot == nullptr) return false;
    spawnEmitter(0, *slot, position, mute, nullptr);
    return true;
}

// Scene spawns use only the scene's own bank, with no default slot.
bool EffectSystem::spawn(std::uint32_t sceneId, std::int32_t id, const Vec3& position, std::uint32_t mute) {
    const std::int32_t b = bankOf(sceneId);
    if (b < 0) return false;
    const formats::SfxSlot* slot = findSlot(banks[static_cast<std::size_t>(b)], id);
    if (slot == nullptr) return false;
    spawnEmitter(b, *slot, position, mute, nullptr);
    return true;
}

// Uses the bank of objectSfxScene when it is set, and fails if that scene is no longer loaded.
// Otherwise it uses the global bank.
bool EffectSystem::instantiate(std::int32_t id, const Vec3& position, std::uint32_t mute) {
    std::int32_t b = 0;
    if (objectSfxScene >= 0) {
        b = bankOf(static_cast<std::uint32_t>(objectSfxScene));
        if (b < 0) return false;
    } else if (!banks[0].loaded) {
        return false;
    }
    const formats::SfxSlot* slot = findSlot(banks[static_cast<std::size_t>(b)], id);
    if (slot == nullptr) return false;
    // Only the low byte of mute is passed on.
    spawnEmitter(b, *slot, position, mute & 0xFF, nullptr);
    return true;
}

// ---- sprite pool ----

std::int32_t EffectSystem::allocateSprite(const EffectSpriteModel* model) {
    if (model == nullptr) return -1;
    // Takes the lowest free slot, resets it and counts it. Returns -1 for a null model or a full
    // pool.
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].inUse == 0) {
            sprites[i] = EffectSprite{};
            sprites[i].inUse = 1;
            sprites[i].model = model;
            ++usedSprites;
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Pushes the sprite onto the front of its scene's doubly linked list. For example, with list 5→3,
// linking 7 gives head 7, 7.next = 5 and 5.prev = 7.
void EffectSystem::linkSprite(std::uint32_t sceneId, std::int32_t sprite) {
    if (sprite < 0 || static_cast<std::size_t>(sprite) >= sprites.size()) return;
    EffectSprite& s = sprites[static_cast<std::size_t>(sprite)];
    // An already linked sprite is left in its current list.
    if (s.sceneId != -1) return;
    auto head = sceneSprites.find(sceneId);
    const std::int32_t oldHead = head == sceneSprites.end() ? -1 : head->second;
    s.sceneId = static_cast<std::int32_t>(sceneId);
    s.prev = -1;
    s.next = oldHead;
    if (oldHead >= 0) sprites[static_cast<std::size_t>(oldHead)].prev = sprite;
    sceneSprites[sceneId] = sprite;
}

// Splices the sprite out of its list. Removing the head moves the map entry to the next sprite, or
// to -1 when the list becomes empty.
void EffectSystem::unlinkSprite(std::int32_t sprite) {
    if (sprite < 0 || static_cast<std::size_t>(sprite) >= sprites.size()) return;
    EffectSprite& s = sprites[static_cast<std::size_t>(sprite)];
    if (s.sceneId == -1) return;
    if (s.prev >= 0) {
        sprites[static_cast<std::size_t>(s.prev)].next = s.next;
    } else {
        auto head = sceneSprites.find(sceneKey(s.sceneId));
        if (head != sceneSprites.end()) head->second = s.next;
    }
    if (s.next >= 0) sprites[static_cast<std::size_t>(s.next)].prev = s.prev;
    s.sceneId = -1;
    s.next = -1;
    s.prev = -1;
}

// Does not touch the scene list, so a linked sprite must be unlinked first; otherwise the list
// keeps pointing at the freed slot.
void EffectSystem::releaseSprite(std::int32_t sprite) {
    if (sprite < 0 || static_cast<std::size_t>(sprite) >= sprites.size()) return;
    EffectSprite& s = sprites[static_cast<std::size_t>(sprite)];
    if (!s.inUse) return;
    s = EffectSprite{};
    --usedSprites;
}

// Walks from the head in link order, most recently linked first. A missing or empty list gives an
// empty result.
std::vector<const EffectSprite*> EffectSystem::spritesOf(std::uint32_t sceneId) const {
    std::vector<const EffectSprite*> out;
    auto head = sceneSprites.find(sceneId);
    if (head == sceneSprites.end()) return out;
    // A well-formed list never holds more than the pool; the bound guards the walk anyway.
    for (std::int32_t i = head->second; i >= 0 && out.size() < sprites.size();
         i = sprites[static_cast<std::size_t>(i)].next) {
        out.push_back(&sprites[static_cast<std::size_t>(i)]);
    }
    return out;
}

// Builds the whole list just to count it, so the cost grows with the length of the list.
std::size_t EffectSystem::spriteCount(std::uint32_t sceneId) const { return spritesOf(sceneId).size(); }

// ---- per step ----

void EffectSystem::update(float step) {
    updateObjectEmitters(step);
    updatePaths(step);
    updateEmitters(step);
}

}  // namespace velmora::game
