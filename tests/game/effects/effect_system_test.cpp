/*
 * Tests the effect system as a whole: scene banks, the intrusive sprite lists, the spawn entry
 * points, the order of random draws, emitter delays, particle life, colour and gravity, pool
 * limits, and what unloading or reloading a bank ends. The fixture swaps the sound hook for a
 * recorder that answers 5 and routes every random draw through a DrawRecorder with no scripted
 * answers. Each test therefore sees a draw of 0 at every call site, while the recorded site
 * sequence and sound calls can be checked afterwards. The effects come from testfx::slot, so each
 * uses sprite type 7, a life of 30 and the colour 0x102030 unless a test overrides them.
 */
#include "game/effects/effect_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/game/effects/effect_fixture.h"

namespace velmora::game {
namespace {

using testfx::DrawRecorder;
using testfx::effects;
using testfx::slot;
using testfx::spriteModel;

// One recorded playSound call; positioned keeps only whether a position pointer was passed, not
// where it pointed.
struct SoundCall {
    std::uint32_t bank;
    std::int16_t sound;
    bool loop;
    bool positioned;
    float minDistance;
    float maxDistance;
    std::uint32_t owner;
};

// Each test gets a fresh system; sounds and draws collect every call made during the test and are
// cleared only by hand.
class EffectSystemTest : public ::testing::Test {
protected:
    std::unique_ptr<EffectSystem> fx = std::make_unique<EffectSystem>();
    std::vector<SoundCall> sounds;
    DrawRecorder draws;

    // The hook's return value of 5 is what later shows up as an object emitter's voice handle, as
    // the unload test checks.
    void SetUp() override {
        fx->playSound = [this](std::uint32_t bank, std::int16_t sound, bool loop, const Vec3* position, float mn,
                               float mx, std::uint32_t owner) {
            sounds.push_back({bank, sound, loop, position != nullptr, mn, mx, owner});
            return 5;
        };
        draws.attach(*fx);
    }

    // The sprite model has id 7 and 4 quads, matching the sprite type of testfx::slot, so
    // particles find a model and step through 4 quads.
    bool loadScene(std::uint32_t id, std::vector<formats::SfxSlot> slots) {
        std::vector<EffectSpriteModel> models{spriteModel(7, 4)};
        return fx->load(id, effects(std::move(slots)), std::move(models), 0, {}, {});
    }

    // The global bank lands in banks[0]: the shooting tests read its default slot there.
    void loadGlobal(std::vector<formats::SfxSlot> slots) {
        std::vector<EffectSpriteModel> models{spriteModel(7, 4)};
        fx->loadGlobal(effects(std::move(slots)), std::move(models));
    }
};

// Bank 0 is global and banks 1 and 2 take scenes, so a third scene has nowhere to go. Scene id 0
// is found only while a scene bank holds it: after unloading, bankOf(0) is -1 even though the
// global bank's id is also 0. A null effect set is refused outright.
TEST_F(EffectSystemTest, ThirdSceneIsRefusedAndBankZeroIsNeverFound) {
    loadGlobal({slot(1)});
    ASSERT_TRUE(loadScene(10, {slot(1)}));
    ASSERT_TRUE(loadScene(0, {slot(2)}));
    EXPECT_FALSE(loadScene(30, {slot(3)}));
    EXPECT_EQ(fx->banks[1].sceneId, 10u);
    EXPECT_EQ(fx->banks[2].sceneId, 0u);
    EXPECT_EQ(fx->bankOf(30), -1);
    EXPECT_EQ(fx->bankOf(0), 2);
    fx->unload(0);
    EXPECT_EQ(fx->bankOf(0), -1);  // the global bank's scene id 0 does not count
    EXPECT_FALSE(fx->load(40, nullptr, {}, 0, {}, {}));
}

// The record's animationId 12 appears in the last load argument, and the block is keyed by (scene,
// 1); a later scene without records does not move objectSfxScene away from 10.
TEST_F(EffectSystemTest, SceneWithoutAnimationRecordsKeepsObjectSfxScene) {
    auto withRecords = effects({slot(1)});
    formats::SfxAnimRecord record;
    record.id = 3;
    record.animationId = 12;
    record.flags = 0x80;
    withRecords->animRecords.push_back(record);
    ASSERT_TRUE(fx->load(10, withRecords, {}, 0, {}, {5, 12, 12}));
    EXPECT_EQ(fx->objectSfxScene, 10);
    ASSERT_EQ(fx->objectSfxBlocks.size(), 1u);
    EXPECT_EQ(fx->objectSfxBlocks.begin()->first, (std::pair<std::uint32_t, std::uint64_t>{10, 1}));
    ASSERT_TRUE(loadScene(20, {slot(1)}));
    EXPECT_EQ(fx->objectSfxScene, 10);
}

// Linking pushes at the head, so after a, b, c the list reads c, b, a; linking an already linked
// sprite to another scene is ignored. Unlinking from the middle keeps the others in order, and
// once all are released the lowest index, 0, is handed out again.
TEST_F(EffectSystemTest, SpriteListsAreBuiltAtTheFront) {
    EffectSpriteModel model = spriteModel(1, 1);
    const std::int32_t a = fx->allocateSprite(&model);
    const std::int32_t b = fx->allocateSprite(&model);
    const std::int32_t c = fx->allocateSprite(&model);
    EXPECT_EQ(fx->allocateSprite(nullptr), -1);
    fx->linkSprite(4, a);
    fx->linkSprite(4, b);
    fx->linkSprite(4, c);
    fx->linkSprite(9, b);  // already linked: keeps scene 4
    auto list = fx->spritesOf(4);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], &fx->sprites[c]);
    EXPECT_EQ(list[2], &fx->sprites[a]);
    EXPECT_EQ(fx->spriteCount(9), 0u);
    fx->unlinkSprite(b);
    list = fx->spritesOf(4);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &fx->sprites[c]);
    EXPECT_EQ(list[1], &fx->sprites[a]);
    fx->unlinkSprite(c);
    fx->unlinkSprite(a);
    EXPECT_TRUE(fx->spritesOf(4).empty());
    fx->releaseSprite(a);
    fx->releaseSprite(b);
    fx->releaseSprite(c);
    EXPECT_EQ(fx->usedSprites, 0);
    EXPECT_EQ(fx->allocateSprite(&model), 0);  // lowest free index again
}

// With no global bank nothing spawns. Impact slot 78 is missing and is refused without an emitter,
// but the missing trail slot 77 falls back to the bank's default slot. Null descriptors, spawn
// slot 0 and unknown ids are refused. spawn on scene 10 fails until that scene is loaded; its
// emitter is then index 2, after the trail's and spawnAtScenePosition's.
TEST_F(EffectSystemTest, ShootingEntryPointsFallBackOrRefuseAsTheyShould) {
    formats::EffectDescriptor d;
    d.spawnSlot = 1;
    d.trailSlot = 77;
    d.impactSlot = 78;
    EXPECT_FALSE(fx->spawnById(1, {}, nullptr, 0));  // no global bank
    loadGlobal({slot(1)});
    EXPECT_FALSE(fx->triggerImpact(&d, {}, nullptr));
    EXPECT_EQ(fx->emitterCount(), 0u);
    EXPECT_TRUE(fx->emitTrail(&d, {}, nullptr));
    ASSERT_EQ(fx->emitterCount(), 1u);
    EXPECT_EQ(fx->emitters[0].slot, &fx->banks[0].defaultSlot);
    EXPECT_FALSE(fx->spawnByDescriptor(nullptr, {}, nullptr, 0));
    d.spawnSlot = 0;
    EXPECT_FALSE(fx->spawnByDescriptor(&d, {}, nullptr, 0));
    EXPECT_FALSE(fx->spawnAtScenePosition(0, {}, 0));
    EXPECT_FALSE(fx->spawnAtScenePosition(77, {}, 0));
    EXPECT_TRUE(fx->spawnAtScenePosition(1, {}, 0));
    EXPECT_FALSE(fx->spawn(10, 1, {}, 0));
    ASSERT_TRUE(loadScene(10, {slot(4)}));
    EXPECT_TRUE(fx->spawn(10, 4, {}, 0));
    EXPECT_EQ(fx->emitters[2].bank, 1);
}

// With a declared size of 4 bytes only byte 0 comes from the file (id 42); the rest of the slot,
// including the count at tail byte 68, is taken from defaultSlotTail.
TEST_F(EffectSystemTest, ShortDefaultSlotIsCompletedFromTheTail) {
    auto fxData = effects({slot(1)});
    fxData->defaultSlotSize = 4;
    fxData->defaultSlotBytes = {};
    fxData->defaultSlotBytes[0] = 42;
    for (std::size_t i = 0; i < 80; ++i) fx->defaultSlotTail[i] = 0;
    fx->defaultSlotTail[68] = 3;  // count
    fx->hasDefaultSlotTail = true;
    fx->loadGlobal(fxData, {});
    EXPECT_EQ(fx->banks[0].defaultSlot.id, 42);
    EXPECT_EQ(fx->banks[0].defaultSlot.count, 3);
}

// The draws of one emitter start and of one emission, site by site, in the game's order.
TEST_F(EffectSystemTest, RandomDrawsComeAtTheirCallSitesInOrder) {
    formats::SfxSlot s = slot(1, 2);
    s.flags = 0x40 | 0x80 | 0x1000 | 0x100 | 0x10;
    s.direction = {0, 1, 0};
    loadGlobal({s});
    ASSERT_TRUE(fx->spawnById(1, {}, nullptr, 1));
    EXPECT_EQ(draws.sites, (std::vector<std::uint32_t>{EffectSystem::kSiteDirectionX, EffectSystem::kSiteDirectionY,
                                                        EffectSystem::kSiteDirectionZ}));
    draws.sites.clear();
    fx->update(1.0f);
    const std::vector<std::uint32_t> particle{EffectSystem::kSiteCone, EffectSystem::kSiteAzimuth,
                                              EffectSystem::kSiteLife, EffectSystem::kSiteAngle};
    std::vector<std::uint32_t> expected{EffectSystem::kSiteExtraCount};
    expected.insert(expected.end(), particle.begin(), particle.end());
    expected.insert(expected.end(), particle.begin(), particle.end());
    EXPECT_EQ(draws.sites, expected);
    EXPECT_EQ(fx->liveParticles, 2);
}

// Across both slots, only one extra-count draw is made and no per-particle draw is made; the still
// slot's one particle gets a zero velocity, and the zero-count slot adds none.
TEST_F(EffectSystemTest, StillSlotsAndEmptyCountsSkipTheirDraws) {
    formats::SfxSlot still = slot(1, 1);
    still.flags = 0x1000;  // cone widening, but no speed
    formats::SfxSlot none = slot(2, 0);
    none.flags = 0x80;
    loadGlobal({still, none});
    fx->spawnById(1, {}, nullptr, 1);
    fx->spawnById(2, {}, nullptr, 1);
    fx->update(1.0f);
    EXPECT_EQ(draws.sites, (std::vector<std::uint32_t>{EffectSystem::kSiteExtraCount}));
    EXPECT_EQ(fx->liveParticles, 1);
    EXPECT_EQ(fx->particles[0].velocity, (Vec3{0, 0, 0}));
}

// A step of 0 is paused and plays nothing. The first real step plays the sound at once (delay 0)
// with the position given to spawnById. The emit delay of 2 drops to 1 and then 0, and emission
// waits until a third step, after which the emitter is gone. Spawning with a last argument of 1
// mutes the sound.
TEST_F(EffectSystemTest, EmittersWaitForTheirDelaysAndPausedStepsHoldThem) {
    formats::SfxSlot s = slot(1);
    s.soundId = 33;
    s.soundDelay = 0.0f;
    s.emitDelay = 2.0f;
    loadGlobal({s});
    fx->spawnById(1, {1, 2, 3}, nullptr, 0);
    fx->update(0.0f);
    EXPECT_TRUE(sounds.empty());
    fx->update(1.0f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].bank, EffectSystem::kGlobalBankId);
    EXPECT_EQ(sounds[0].sound, 33);
    EXPECT_FALSE(sounds[0].loop);
    EXPECT_TRUE(sounds[0].positioned);
    EXPECT_EQ(sounds[0].minDistance, 78.0f);
    EXPECT_EQ(sounds[0].maxDistance, 586.0f);
    EXPECT_EQ(fx->liveParticles, 0);
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 0);  // 2 - 1 - 1 = 0 is not below 0
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 1);
    EXPECT_EQ(fx->emitterCount(), 0u);
    EXPECT_EQ(sounds.size(), 1u);

    fx->spawnById(1, {}, nullptr, 1);  // muted: the sound never plays
    for (int i = 0; i < 4; ++i) fx->update(1.0f);
    EXPECT_EQ(sounds.size(), 1u);
}

// The hook puts every new sprite into scene 3. With life 30 and 4 quads the quad index advances
// every 10 ticks of age (0 at age 0 to 9, 1 at 10, 2 at 29, 3 at 30), and the sprite is released
// and unlinked when the particle dies.
TEST_F(EffectSystemTest, QuadsStepThroughTheModelOverTheLife) {
    loadGlobal({slot(1)});
    std::uint32_t scene = 3;
    fx->activeScene = [&](std::uint32_t& s) {
        s = scene;
        return true;
    };
    fx->spawnById(1, {}, nullptr, 1);
    std::vector<int> quads;
    for (int i = 0; i < 32; ++i) {
        fx->update(1.0f);
        if (fx->liveParticles == 0) break;
        quads.push_back(fx->sprites[0].quad);
    }
    ASSERT_EQ(quads.size(), 31u);  // moves at age 0..30, dies at 31
    EXPECT_EQ(quads[0], 0);
    EXPECT_EQ(quads[9], 0);
    EXPECT_EQ(quads[10], 1);
    EXPECT_EQ(quads[29], 2);
    EXPECT_EQ(quads[30], 3);
    EXPECT_EQ(fx->usedSprites, 0);
    EXPECT_EQ(fx->spriteCount(3), 0u);
}

// A life of 0 gives the full fade rate of 1 rather than a division by zero; the size stays finite
// and the colour stays at the start colour despite the white end colour, and the particle dies on
// the next step.
TEST_F(EffectSystemTest, ZeroLifeMovesOnceAndFadesAtFullRate) {
    formats::SfxSlot s = slot(1);
    s.life = 0.0f;
    s.flags = 0x2 | 0x4;
    s.endColour = 0xFFFFFF;
    loadGlobal({s});
    fx->spawnById(1, {}, nullptr, 1);
    fx->update(1.0f);
    ASSERT_EQ(fx->liveParticles, 1);
    EXPECT_EQ(fx->particles[0].fadeRate, 1.0f);
    EXPECT_EQ(fx->sprites[0].quad, 0);
    EXPECT_TRUE(std::isfinite(fx->sprites[0].sizeX));
    EXPECT_EQ(fx->sprites[0].colour, 0x102030u);
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 0);
}

// With gravity 2 after one step, plain mode pulls down (-2), 0x200 pushes up (+2), and 0x400,
// alone or with 0x200, leaves the vertical speed at 0.
TEST_F(EffectSystemTest, GravityModes) {
    struct Case {
        std::uint32_t mode;
        float velocityY;
    };
    for (const Case c : {Case{0, -2.0f}, Case{0x200, 2.0f}, Case{0x400, 0.0f}, Case{0x600, 0.0f}}) {
        EffectSystem local;
        formats::SfxSlot s = slot(1);
        s.gravity = 2.0f;
        s.flags = c.mode;
        local.loadGlobal(effects({s}), {spriteModel(7, 1)});
        local.spawnById(1, {}, nullptr, 1);
        local.update(1.0f);
        EXPECT_EQ(local.particles[0].velocity[1], c.velocityY) << c.mode;
    }
}

// A burst of 1200 stops at the 1000-entry pool with one sprite each; releaseParticles returns
// every sprite and empties the live list.
TEST_F(EffectSystemTest, ParticlePoolStopsABurstAtItsSize) {
    formats::SfxSlot s = slot(1, 1200);
    s.life = 100.0f;
    loadGlobal({s});
    fx->spawnById(1, {}, nullptr, 1);
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 1000);
    EXPECT_EQ(fx->usedSprites, 1000);
    fx->releaseParticles();
    EXPECT_EQ(fx->liveParticles, 0);
    EXPECT_EQ(fx->usedSprites, 0);
    EXPECT_EQ(fx->firstParticle, -1);
}

// Sprite type 9 has no model: two spawns give one message with one repeat, both sounds still play,
// and both emitters are dropped.
TEST_F(EffectSystemTest, MissingSpriteModelIsReportedOnceWithRepeats) {
    formats::SfxSlot s = slot(5);
    s.spriteType = 9;
    s.soundId = 2;
    loadGlobal({s});
    fx->spawnById(5, {}, nullptr, 0);
    fx->spawnById(5, {}, nullptr, 0);
    fx->update(1.0f);
    ASSERT_EQ(fx->messages.size(), 1u);
    EXPECT_EQ(fx->messages[0], "sprite non existant : type 9 de l'effet 5");
    EXPECT_EQ(fx->messages.repeats(0), 1u);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_EQ(fx->emitterCount(), 0u);
}

// Without an activeScene hook the particle still lives but its sprite is in no scene (id -1) and
// no scene list.
TEST_F(EffectSystemTest, GlobalEffectWithoutActiveSceneRunsUnseen) {
    formats::SfxSlot s = slot(1);
    s.direction = {0, 0, 2};
    loadGlobal({s});
    fx->spawnById(1, {}, nullptr, 1);
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 1);
    EXPECT_EQ(fx->sprites[0].sceneId, -1);
    EXPECT_TRUE(fx->sceneSprites.empty());
}

// Unloading scene 10 ends every live particle, including those of the global bank and of scene 20,
// but a sprite linked by hand to scene 20 survives.
TEST_F(EffectSystemTest, UnloadingOneSceneReleasesEveryParticleButKeepsOtherSprites) {
    loadGlobal({slot(1)});
    ASSERT_TRUE(loadScene(10, {slot(2)}));
    ASSERT_TRUE(loadScene(20, {slot(3)}));
    EffectSpriteModel model = spriteModel(1, 1);
    const std::int32_t kept = fx->allocateSprite(&model);
    fx->linkSprite(20, kept);
    fx->spawnById(1, {}, nullptr, 1);
    fx->spawn(10, 2, {}, 1);
    fx->spawn(20, 3, {}, 1);
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 3);
    fx->unload(10);
    EXPECT_EQ(fx->liveParticles, 0);
    EXPECT_EQ(fx->usedSprites, 1);
    ASSERT_EQ(fx->spriteCount(20), 1u);
    EXPECT_EQ(fx->spritesOf(20)[0], &fx->sprites[kept]);
}

// The matrix maps the z axis onto the x axis, so a direction of (0, 0, 3) should leave along x.
TEST_F(EffectSystemTest, OrientationTurnsTheDirection) {
    formats::SfxSlot s = slot(1);
    s.direction = {0, 0, 3};
    loadGlobal({s});
    const std::array<float, 9> turn{0, 0, 1, 0, 1, 0, -1, 0, 0};  // z becomes x
    fx->spawnById(1, {}, &turn, 1);
    fx->update(1.0f);
    const Vec3 v = fx->particles[0].velocity;
    // Cone angle 0: the local vector is (0, -speed, 0) taken through the third row of the
    // emitter matrix built from the negated turned direction (-3, 0, 0); that row is (1, 0, 0).
    EXPECT_NEAR(v[0], -3.0f, 1e-4f);
    EXPECT_NEAR(v[1], 0.0f, 1e-4f);
    EXPECT_NEAR(v[2], 0.0f, 1e-4f);
}

// The session loads the shooting effects again at a duel's start; the particles of the old
// ones would show freed sprite models to the billboard pass.
TEST_F(EffectSystemTest, ReloadingTheShootingEffectsEndsTheirParticlesOnly) {
    loadGlobal({slot(1)});
    ASSERT_TRUE(loadScene(10, {slot(2)}));
    fx->activeScene = [](std::uint32_t& s) {
        s = 10;
        return true;
    };
    fx->spawnById(1, {}, nullptr, 1);
    fx->spawn(10, 2, {}, 1);
    fx->update(1.0f);
    ASSERT_EQ(fx->spriteCount(10), 2u);

    loadGlobal({slot(1)});
    EXPECT_EQ(testfx::spritesOnLostModels(*fx), 0u);
    for (const EffectSprite* s : fx->spritesOf(10)) {
        EXPECT_EQ(s->model->model->quads.size(), 4u);  // what the billboard pass reads
        EXPECT_EQ(s->model, &fx->banks[1].sprites[0]);
    }
    EXPECT_EQ(fx->liveParticles, 1);
    EXPECT_EQ(fx->usedSprites, 1);
    ASSERT_EQ(fx->spriteCount(10), 1u);

    // The live list holds together: the scene's particle lives out its 30 ticks beside a new burst.
    fx->spawnById(1, {}, nullptr, 1);
    fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 2);
    // Forty steps outlive the 30-tick life of every particle, so the list's head and tail must
    // both return to -1.
    for (int i = 0; i < 40; ++i) fx->update(1.0f);
    EXPECT_EQ(fx->liveParticles, 0);
    EXPECT_EQ(fx->usedSprites, 0);
    EXPECT_EQ(fx->firstParticle, -1);
    EXPECT_EQ(fx->lastParticle, -1);
}

// Once the live list has emptied, a new burst must still be walked.
TEST_F(EffectSystemTest, BurstAfterEveryParticleDiedMovesAndDies) {
    // Life 0 means a particle moves on its first step and dies on the second, emptying the live
    // list before the second burst is thrown.
    formats::SfxSlot s = slot(1);
    s.life = 0.0f;
    s.direction = {0, 2, 0};
    loadGlobal({s});
    for (int burst = 0; burst < 2; ++burst) {
        fx->spawnById(1, {5, 5, 5}, nullptr, 1);
        fx->update(1.0f);
        ASSERT_EQ(fx->liveParticles, 1) << burst;
        const Vec3& p = fx->sprites[0].position;
        // Cone angle 0: one tick at speed 2 along the direction's line.
        EXPECT_NEAR(std::hypot(p[0] - 5.0f, p[1] - 5.0f, p[2] - 5.0f), 2.0f, 1e-5f) << burst;
        fx->update(1.0f);
        EXPECT_EQ(fx->liveParticles, 0) << burst;
        EXPECT_EQ(fx->usedSprites, 0) << burst;
    }
}

// Components are truncated after each step: 0x10 + 4.8 = 20.8 gives 0x14, and 0x10 + 9.6 gives
// 0x19. Without flag 0x2 the fade rate is 0 and opacity holds at 0.5.
TEST_F(EffectSystemTest, ColourAndFadeRatesOverTheLife) {
    const struct {
        const char* name;
        std::uint32_t flags;
        float life;
        std::uint32_t endColour;
        float fadeRate;
        std::uint32_t colours[2];  // after the first and the second tick
        float opacities[2];
    } cases[] = {
        // 0x10, 0x20, 0x30 to 0x40, 0x50, 0x60 over 10 ticks: 4.8 a tick on each component.
        {"fading", 0x2, 10.0f, 0x405060, 0.1f, {0x142434, 0x192939}, {0.89f, 0.79f}},
        // A rate of 1/life above 0.99 is held at 0.99; 0x10 to 0x20 over half a tick is 32 a tick.
        {"short", 0x2, 0.5f, 0x204060, 0.99f, {0x306090, 0x306090}, {0.0f, 0.0f}},
        {"steady", 0x0, 10.0f, 0x102030, 0.0f, {0x102030, 0x102030}, {0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        EffectSystem local;
        formats::SfxSlot s = slot(1);
        s.flags = c.flags;
        s.life = c.life;
        s.endColour = c.endColour;
        local.loadGlobal(effects({s}), {spriteModel(7, 1)});
        local.spawnById(1, {}, nullptr, 1);
        for (int tick = 0; tick < 2; ++tick) {
            local.update(1.0f);
            // With life 0.5 the second step finds no particle, so only the first tick's
            // expectations are checked.
            if (local.liveParticles == 0) break;  // the short life ends after one move
            EXPECT_FLOAT_EQ(local.particles[0].fadeRate, c.fadeRate) << c.name;
            EXPECT_EQ(local.sprites[0].colour, c.colours[tick]) << c.name << " tick " << tick;
            EXPECT_NEAR(local.sprites[0].opacity, c.opacities[tick], 1e-6f) << c.name << " tick " << tick;
        }
    }
}

// Scene 10 holds a delayed emitter, an object emitter whose loop sound gets voice 5 from the hook,
// an object effect block and the sprite of a character voice. The same delayed slot is spawned in
// scene 20 and the global bank as well. Unloading must drop only bank 1's emitters, leaving 2 of
// the 4. It zeroes the object emitter's time and voice without calling freeVoice, unlinks the
// voice's sprite while keeping the voice, and empties bank 1.
TEST_F(EffectSystemTest, UnloadEndsWhatBelongsToTheScene) {
    // Scene 10: an effect waiting to emit, an object emitter holding a loop voice, an
    // object effect block, and a character voice's sprite shown in the scene.
    std::vector<std::int32_t> freed;
    fx->freeVoice = [&](std::int32_t v) { freed.push_back(v); };
    fx->listener = [](Vec3& p, float& range) {
        p = {0, 0, 0};
        range = 100.0f;
        return true;
    };
    fx->nodePosition = [](std::uint32_t, std::int32_t, Vec3& p) {
        p = {1, 0, 0};
        return true;
    };
    fx->activeScene = [](std::uint32_t& s) {
        s = 10;
        return true;
    };
    formats::SfxSlot waiting = slot(2);
    waiting.emitDelay = 50.0f;
    formats::SfxSlot looping = slot(3);
    looping.flags = 0x4000;
    looping.soundId = 40;
    looping.emitDelay = 50.0f;
    auto scene = effects({waiting, looping});
    scene->emitters = {formats::SceneEffects::SoundEmitterEntry{3, 100, 500.0f, 0.0f}};
    formats::SfxAnimRecord record;
    record.id = 1;
    record.animationId = 4;
    record.flags = 0x80;
    scene->animRecords = {record};
    // The object list {100, true} and the record list {4} match the emitter entry's 100 and the
    // record's animationId 4.
    ASSERT_TRUE(fx->load(10, scene, {spriteModel(7, 1)}, 0, {{100, true}}, {4}));
    ASSERT_TRUE(loadScene(20, {waiting}));
    loadGlobal({waiting});
    fx->spawn(10, 2, {}, 1);
    fx->spawn(20, 2, {}, 1);
    fx->spawnById(2, {}, nullptr, 1);
    fx->setVoiceSprites({spriteModel(3, 4)});
    ASSERT_TRUE(fx->registerVoice(1, {0, 0}, testfx::voice(20, 0, 0, 0, 3, 0, 0), 0.0f, false, false));
    fx->updateVoices(1.0f, {});
    fx->update(1.0f);
    ASSERT_EQ(fx->emitterCount(), 4u);  // three spawned, one thrown by the object emitter
    ASSERT_EQ(fx->objectEmitterPool[0].voice, 5);
    ASSERT_EQ(fx->spriteCount(10), 1u);
    ASSERT_EQ(fx->objectSfxBlocks.size(), 1u);

    fx->unload(10);
    EXPECT_EQ(fx->emitterCount(), 2u);
    for (const EffectSystem::Emitter& e : fx->emitters) EXPECT_NE(e.bank, 1);
    EXPECT_TRUE(fx->objectSfxBlocks.empty());
    EXPECT_EQ(fx->objectEmitterPool[0].remaining, 0.0f);
    EXPECT_EQ(fx->objectEmitterPool[0].voice, -1);
    EXPECT_TRUE(freed.empty());  // the loop is forgotten, not stopped
    EXPECT_EQ(fx->spriteCount(10), 0u);
    EXPECT_EQ(fx->usedSprites, 0);
    ASSERT_EQ(fx->voices().size(), 1u);
    EXPECT_EQ(fx->voices()[0].sprite, -1);
    EXPECT_FALSE(fx->banks[1].loaded);
    EXPECT_EQ(fx->banks[1].effects, nullptr);
    EXPECT_TRUE(fx->banks[1].sprites.empty());
    EXPECT_EQ(fx->bankOf(10), -1);
    EXPECT_EQ(fx->bankOf(20), 2);
}

// Scene 20 carries the only paths, so pathBank becomes 2. Unloading scene 10 keeps the object
// emitter's scene id. Loading scene 30 without paths must empty the old path data in bank 2 and
// reset that emitter, since its scene is gone.
TEST_F(EffectSystemTest, LoadEmptiesTheOldPathBankAndDropsEmittersOfGoneScenes) {
    auto withEmitter = effects({slot(2)});
    withEmitter->emitters = {formats::SceneEffects::SoundEmitterEntry{2, 100, 500.0f, 0.0f}};
    ASSERT_TRUE(fx->load(10, withEmitter, {}, 0, {{100, true}}, {}));
    auto withPaths = effects({slot(2)});
    formats::SfxNodeGroup group;
    group.id = 1;
    group.nodes.resize(2);
    withPaths->nodeGroups = {group};
    withPaths->paths.resize(1);
    ASSERT_TRUE(fx->load(20, withPaths, {}, 0, {}, {}));
    ASSERT_EQ(fx->pathBank, 2u);
    fx->unload(10);
    ASSERT_EQ(fx->objectEmitterPool[0].sceneId, 10u);  // unload only ends its time

    ASSERT_TRUE(loadScene(30, {slot(2)}));  // no paths, no groups: into bank 1
    EXPECT_EQ(fx->pathBank, 2u);
    EXPECT_FALSE(fx->banks[2].hasPaths);
    EXPECT_TRUE(fx->banks[2].paths.empty());
    EXPECT_TRUE(fx->banks[2].groups.empty());
    EXPECT_TRUE(fx->banks[2].loaded);
    const EffectSystem::ObjectEmitter& e = fx->objectEmitterPool[0];
    EXPECT_EQ(e.slot, nullptr);
    EXPECT_EQ(e.active, 0);
    EXPECT_EQ(e.sceneId, 0u);
    EXPECT_EQ(e.objectIndex, -1);
}

}  // namespace
}  // namespace velmora::game
