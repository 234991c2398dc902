#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error_list.h"
#include "core/game_files.h"
#include "core/game_random.h"
#include "core/result.h"
#include "formats/ctl.h"
#include "formats/effects.h"
#include "formats/scx.h"
#include "formats/three_do.h"

namespace velmora::game {

class CharacterControl;

using Vec3 = std::array<float, 3>;

// One sprite model of a scene script: its quads are the sprite's frames.
struct EffectSpriteModel {
    std::int16_t id = 0;
    std::shared_ptr<const formats::ThreeDoModel> model;
};

// A pool record the billboard pass reads.
struct EffectSprite {
    std::uint8_t inUse = 0;
    std::int32_t sceneId = -1;
    const EffectSpriteModel* model = nullptr;
    Vec3 position{};
    std::int16_t blendMode = 0;
    std::int16_t quad = -1;
    float sizeX = 1.0f;
    float sizeY = 1.0f;
    float angle = 0.0f;
    float opacity = 0.9f;
    float u = 0.0f;
    float v = 0.0f;
    std::uint32_t colour = 0x00FFFFFF;
    std::int32_t next = -1;
    std::int32_t prev = -1;
};

// The sprite models of a scene script, read from its sprite blocks.
Result<std::vector<EffectSpriteModel>> loadScxSprites(const GameFiles& files, const std::string& name,
                                                      const formats::Scx& scx);

// The particle and sprite effect engine of the session: effect tables of the shooting effects
// and of up to two scenes, emitters that throw particles and play sounds, effects bound to
// scene objects and cinematic animations, effect paths and the voices of character moves.
//
// Every random draw goes through `draw` at a fixed call site; the number and the order of the
// draws are part of the game's random sequence that replays depend on.
//
// All pools are fixed at construction; a step never allocates for particles or sprites.
class EffectSystem {
public:
    static constexpr std::size_t kSpriteCount = 2048;
    static constexpr std::size_t kEmitterCount = 100;
    static constexpr std::size_t kObjectEmitterCount = 256;
    static constexpr std::size_t kVoiceCount = 100;
    static constexpr std::size_t kParticleCount = 1000;
    static constexpr std::uint32_t kGlobalBankId = 0xFFFFFFFE;

    // Call sites of the random draws.
    static constexpr std::uint32_t kSiteDirectionX = 0x46E429;
    static constexpr std::uint32_t kSiteDirectionY = 0x46E445;
    static constexpr std::uint32_t kSiteDirectionZ = 0x46E461;
    static constexpr std::uint32_t kSiteExtraCount = 0x46DDB6;
    static constexpr std::uint32_t kSiteCone = 0x46DE4C;
    static constexpr std::uint32_t kSiteAzimuth = 0x46DE66;
    static constexpr std::uint32_t kSiteLife = 0x46DF5B;
    static constexpr std::uint32_t kSiteAngle = 0x46DFCB;
    static constexpr std::uint32_t kSiteEmitterPhase = 0x44FA80;
    static constexpr std::uint32_t kSiteVoiceAngle = 0x45B505;

    struct Resource {
        std::int32_t kind = 0;  // 0 none, 1 path, 2 character, 3 origin
        std::int32_t index = -1;
        std::int32_t code = 0;
        bool resolved = false;
    };

    struct NodeRuntime {
        Resource resource;
    };

    struct GroupRuntime {
        std::uint32_t id = 0;
        std::string name;
        float length = 0.0f;
        std::vector<formats::SfxNode> nodes;
        std::vector<NodeRuntime> runtimes;
    };

    struct PathRuntime {
        std::uint32_t id = 0;
        std::string name;
        std::int32_t startMode = 0;
        std::int32_t owner = -1;
        std::int32_t groupId = -1;
        std::int32_t parentKind = 0;
        std::int32_t parentId = -1;
        std::int32_t effect = 0;
        float wait = 0.0f;
        float time = 0.0f;
        std::int32_t passes = 0;
        std::int32_t pass = 0;
        std::uint32_t flags = 0;
        std::int32_t group = -1;
        std::int32_t node = -1;
        Vec3 position{};
        Resource parent;
    };

    // Path flag bits.
    static constexpr std::uint32_t kPathActive = 0x1;
    static constexpr std::uint32_t kPathStartsReversed = 0x4;
    static constexpr std::uint32_t kPathReversed = 0x8;
    static constexpr std::uint32_t kPathBackAndForth = 0x10;
    static constexpr std::uint32_t kPathWaiting = 0x20;
    static constexpr std::uint32_t kPathSmooth = 0x40;
    static constexpr std::uint32_t kPathRoll = 0x80;
    static constexpr std::uint32_t kPathInterpolateRoll = 0x100;

    struct PathInfo {
        std::int32_t id = 0;
        bool active = false;
        std::int32_t node = -1;
        Vec3 position{};
        float time = 0.0f;
        std::int32_t pass = 0;
        std::uint32_t flags = 0;
    };

    struct PathProbe {
        formats::SfxPath path;
        std::vector<formats::SfxNode> nodes;
    };

    struct Bank {
        std::uint32_t sceneId = 0;
        bool loaded = false;
        std::shared_ptr<const formats::SceneEffects> effects;
        std::vector<EffectSpriteModel> sprites;
        std::vector<PathRuntime> paths;
        std::vector<GroupRuntime> groups;
        bool hasPaths = false;
        bool global = false;
        formats::SfxSlot defaultSlot;

        Bank() = default;
        Bank(Bank&&) = default;
        Bank& operator=(Bank&&) = default;
        Bank(const Bank&) = delete;
        Bank& operator=(const Bank&) = delete;
    };

    struct SceneObjectKey {
        std::int32_t code = 0;
        bool flagged = false;
    };

    struct ParentFrame {
        Vec3 position{};
        std::array<float, 9> orientation{};
    };

    struct Emitter {
        float soundDelay = 0.0f;
        float emitDelay = 0.0f;
        const formats::SfxSlot* slot = nullptr;
        std::int32_t bank = -1;
        Vec3 position{};
        std::array<float, 9> orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    };

    struct Particle {
        float life = 0.0f;
        float age = 0.0f;
        Vec3 velocity{};
        float acceleration = 0.0f;
        std::int32_t sprite = -1;
        float fadeRate = 0.0f;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        float redRate = 0.0f, greenRate = 0.0f, blueRate = 0.0f;
        std::int32_t next = -1;
        float spinRate = 0.0f;
        float sizeRate = 0.0f;
        std::uint16_t frames = 0;
        std::uint8_t inUse = 0;
    };

    struct ObjectEmitter {
        const formats::SfxSlot* slot = nullptr;
        std::int32_t objectIndex = -1;
        std::uint32_t sceneId = 0;
        std::uint8_t active = 0;
        float remaining = 0.0f;
        float interval = 0.0f;
        float phase = 0.0f;
        std::int32_t voice = -1;
    };

    struct ObjectEmitterInfo {
        std::int32_t effectId = 0;
        std::int32_t objectIndex = -1;
        float remaining = 0.0f;
        float interval = 0.0f;
        float phase = 0.0f;
    };

    struct AnimSfxPart {
        bool active = false;
        bool enabled = false;
        std::int32_t effect = 0;
        std::int32_t node = 0;
        float time = 0.0f;
        float start = 0.0f;
        float end = 0.0f;
        Vec3 position{};
    };

    struct AnimSfxBlock {
        std::int32_t recordId = 0;
        AnimSfxPart a;
        AnimSfxPart b;
    };

    // What the scene-script effects pass for an object that plays a body animation.
    struct ObjectSfxContext {
        float length = 0.0f;     // frame count of the animation
        float step = 0.0f;       // step time in ticks
        Vec3 displacement{};     // root displacement of this step
        // Finds the node with a model node id under the object: 0 none, 1 a node without
        // a parent (its stored position), 2 a node placed through its parents.
        std::function<int(std::int32_t, Vec3&)> locateNode;
    };

    // The 32-byte voice entry of a CTL move under its field names. The entry's words are
    // taken in file order: length, start, end, sound time, colour, sprite id, sound id,
    // node kind, flags, two unread bytes, size (the mapping onto formats::CtlVoice's members
    // is inferred, not specified).
    struct VoiceFields {
        float length = 0.0f;
        float start = 0.0f;
        float end = 0.0f;
        float soundTime = 0.0f;
        std::uint32_t colour = 0;
        std::int16_t spriteId = 0;
        std::int16_t soundId = 0;
        std::uint8_t nodeKind = 0;
        std::uint8_t flags = 0;
        float size = 0.0f;
    };
    static VoiceFields decodeVoice(const formats::CtlVoice& voice);

    struct Voice {
        std::int16_t number = 0;
        std::uint16_t state = 0;
        formats::CtlVoice entry;
        VoiceFields fields;
        float time = 0.0f;
        float frames = 0.0f;
        std::int32_t sprite = -1;
        bool hasNode = false;
        formats::CtlRef move;
        std::int32_t character = -1;
    };

    struct VoiceInfo {
        std::int32_t character = -1;
        VoiceFields fields;
        float time = 0.0f;
        std::int32_t sprite = -1;
        std::uint16_t state = 0;
    };

    // ---- members ----
    GameRandom* random = nullptr;
    std::function<int(std::uint32_t)> randomOverride;
    std::function<bool(std::int32_t, ParentFrame&)> characterFrame;
    std::function<bool(std::uint32_t, std::int32_t, Vec3&)> nodePosition;
    std::function<bool(Vec3&, float&)> listener;
    std::function<bool(std::uint32_t&)> activeScene;
    std::function<std::int32_t(std::uint32_t bank, std::int16_t sound, bool loop, const Vec3* position,
                               float minDistance, float maxDistance, std::uint32_t owner)>
        playSound;
    std::function<void(std::int32_t)> freeVoice;
    std::array<std::uint8_t, 80> defaultSlotTail{};
    bool hasDefaultSlotTail = false;
    std::function<bool(std::int32_t, std::int32_t, Vec3&)> characterNode;
    std::function<formats::CtlRef(std::int32_t)> characterMove;
    std::array<Bank, 3> banks;
    std::uint32_t pathBank = 1;
    std::vector<EffectSprite> sprites;
    std::vector<Emitter> emitters;
    std::vector<ObjectEmitter> objectEmitterPool;
    std::vector<Voice> voicePool;
    std::vector<EffectSpriteModel> voiceSprites;
    Vec3 listenerPosition{};
    std::map<std::pair<std::uint32_t, std::uint64_t>, AnimSfxBlock> objectSfxBlocks;
    std::vector<formats::SfxAnimRecord> objectSfxRecords;
    std::int32_t objectSfxScene = -1;
    std::vector<Particle> particles;
    std::unordered_map<std::uint32_t, std::int32_t> sceneSprites;
    std::int32_t firstParticle = -1;
    std::int32_t lastParticle = -1;
    std::int64_t liveParticles = 0;
    std::int64_t usedSprites = 0;
    float lastStep = 0.0f;
    std::map<std::string, std::int32_t> unsupportedCounts;
    // Error texts in first-seen order, each once with its repeats.
    ErrorList messages;
    // Voices a move wanted but the full voice table could not take.
    std::uint64_t droppedVoices = 0;

    EffectSystem();

    // ---- loading ----
    bool load(std::uint32_t sceneId, std::shared_ptr<const formats::SceneEffects> effects,
              std::vector<EffectSpriteModel> spriteModels, std::uint32_t deferObjects,
              const std::vector<SceneObjectKey>& keys, const std::vector<std::int16_t>& animationIds);
    void loadGlobal(std::shared_ptr<const formats::SceneEffects> effects, std::vector<EffectSpriteModel> spriteModels);
    void unload(std::uint32_t sceneId);
    void unloadGlobal();
    // Releases the sprites of live voices first: they point at the models being replaced.
    void setVoiceSprites(std::vector<EffectSpriteModel> models);
    std::int32_t bankOf(std::uint32_t sceneId) const;

    // ---- starting effects ----
    const formats::SfxSlot* findGlobalSlot(std::int32_t id, bool fallback) const;
    bool spawnById(std::int32_t id, const Vec3& position, const std::array<float, 9>* orientation, std::uint32_t mute);
    bool spawnByDescriptor(const formats::EffectDescriptor* descriptor, const Vec3& position,
                           const std::array<float, 9>* orientation, std::uint32_t mute);
    bool emitTrail(const formats::EffectDescriptor* descriptor, const Vec3& position,
                   const std::array<float, 9>* orientation);
    bool triggerImpact(const formats::EffectDescriptor* descriptor, const Vec3& position,
                       const std::array<float, 9>* orientation);
    bool spawnAtScenePosition(std::int32_t id, const Vec3& position, std::uint32_t mute);
    bool spawn(std::uint32_t sceneId, std::int32_t id, const Vec3& position, std::uint32_t mute);
    bool instantiate(std::int32_t id, const Vec3& position, std::uint32_t mute);

    // ---- sprite pool ----
    std::int32_t allocateSprite(const EffectSpriteModel* model);
    void linkSprite(std::uint32_t sceneId, std::int32_t sprite);
    void unlinkSprite(std::int32_t sprite);
    void releaseSprite(std::int32_t sprite);
    std::vector<const EffectSprite*> spritesOf(std::uint32_t sceneId) const;
    std::size_t spriteCount(std::uint32_t sceneId) const;

    // ---- per step ----
    void update(float step);

    // ---- emitters and particles ----
    void spawnEmitter(std::int32_t bank, const formats::SfxSlot& slot, const Vec3& position, std::uint32_t mute,
                      const std::array<float, 9>* orientation);
    void updateEmitters(float step);
    void releaseParticles();
    // Ends the live particles whose sprites show one of `models`, before those models go.
    void releaseParticlesShowing(const std::vector<EffectSpriteModel>& models);
    std::size_t emitterCount() const;

    // ---- object emitters and cinematic object effects ----
    bool buildObjectEmitters(Bank& bank, const std::vector<SceneObjectKey>& keys);
    void updateObjectEmitters(float step);
    bool updateObjectSfx(std::uint32_t sceneId, std::uint64_t animationIndex, const ObjectSfxContext& context);
    std::vector<ObjectEmitterInfo> objectEmitters(std::uint32_t sceneId) const;

    // ---- paths ----
    void resolvePath(Bank& bank, std::int32_t path, std::int32_t depth);
    void activatePath(Bank& bank, std::int32_t path, std::int32_t depth);
    void seekPath(Bank& bank, std::int32_t path);
    bool advancePath(Bank& bank, std::int32_t path);
    void updatePaths(float step);
    void activateObjectPaths(std::int32_t objectId);
    void setPathActive(std::int32_t pathId, bool on);
    Vec3 pathNodePosition(const Bank& bank, std::int32_t path, const GroupRuntime& group, std::int32_t node,
                          std::int32_t depth);
    void pointAndMatrix(const Bank& bank, const Resource& resource, Vec3& point, std::array<float, 9>& matrix,
                        std::int32_t depth);
    Vec3 pathTangent(const Bank& bank, std::int32_t path, std::int32_t depth);
    float pathAngle(const Bank& bank, std::int32_t path, std::int32_t node, std::int32_t depth);
    float interpolatedPathAngle(const Bank& bank, std::int32_t path, std::int32_t depth);
    bool pathClosed(const Bank& bank, const GroupRuntime& group, std::int32_t depth);
    static float groupLength(const GroupRuntime& group);
    Resource findResource(const Bank& bank, std::int32_t kind, std::int32_t id) const;
    std::vector<PathInfo> paths(std::uint32_t sceneId) const;
    // Runs probe `index` on its own: the probes form a throw-away bank, each path on its own
    // group of the probe's nodes, and the path is started and placed at its time (what a
    // tool wants to see of one path; inferred, not specified).
    std::vector<PathInfo> probePath(const std::vector<PathProbe>& probes, std::uint64_t index);

    // ---- voices ----
    bool registerVoice(std::int32_t character, formats::CtlRef move, const formats::CtlVoice& voice, float time,
                       bool soundDone, bool noSprite);
    void updateVoices(float step, const Vec3& camera);
    std::vector<VoiceInfo> voices() const;
    Vec3 offsetFromListener(const Vec3& node) const;

    const std::map<std::string, std::int32_t>& unsupported() const { return unsupportedCounts; }
    std::uint64_t droppedVoiceCount() const { return droppedVoices; }

    // Appends an error text (each distinct text once, with a repeat count).
    void addMessage(const std::string& text);

    // One draw: the override, else the generator, else 0.
    int draw(std::uint32_t site);

private:
    void resetEmitter(Emitter& emitter);
    void resetObjectEmitter(ObjectEmitter& emitter);
    void emitParticles(Emitter& emitter);
    void moveParticles(float step);
    // Takes particle `index` out of the live list (`previous` is its predecessor, -1 for
    // the head) and releases its sprite.
    void endParticle(std::int32_t previous, std::int32_t index);
    void makePathRuntimes(Bank& bank);
    const formats::SfxSlot* findSlot(const Bank& bank, std::int32_t id) const;
    void beginGeometry(std::int32_t depth);
    bool spendGeometry();

    // Work left for the current path computation: references between paths may form a
    // dense graph whose depth-limited expansion would otherwise grow exponentially.
    std::int64_t geometryBudget_ = 0;
};

// Registers the voices of a character's current move (once per move, repeating voices
// again during their window).
void updateChildVoices(EffectSystem& effects, std::int32_t character, const formats::CtlFile& ctl,
                       const CharacterControl& control, float time);

}  // namespace velmora::game
