// Emitters and the particles they throw.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "game/effects/effect_system.h"
#include "render/scene_view.h"

namespace velmora::game {

namespace {

// A draw multiplied by this becomes a share of the generator's top value; every random spread
// below scales a slot value by that share.
constexpr double kInvRandMax = 3.0518509447574615e-05;
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Both -1 and 0xFFFF mark an absent sound or sprite, so either value skips the play or the
// emission.
bool noneId(std::int32_t id) { return id == -1 || id == 0xFFFF; }

// Truncation of a colour component for the packed colour; out-of-range values wrap like the
// 32-bit arithmetic they came from, non-finite ones give 0.
std::uint32_t component(float value) {
    // Finite values inside the int32 range truncate toward zero, e.g. 12.9f gives 12, while -1.5f
    // gives -1, which the unsigned cast turns into 0xFFFFFFFF.
    if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

}  // namespace

// Resetting to a default Emitter clears its slot pointer, and a null slot is what spawnEmitter,
// updateEmitters and emitterCount treat as a free entry.
void EffectSystem::resetEmitter(Emitter& emitter) { emitter = Emitter{}; }

// Counts the occupied entries, that is, emitters still waiting to sound or to emit.
std::size_t EffectSystem::emitterCount() const {
    std::size_t n = 0;
    for (const Emitter& e : emitters) n += e.slot != nullptr ? 1 : 0;
    return n;
}

// Takes the first entry with a null slot; a bank index out of range or a full pool drops the
// request silently. Only a pointer to slot is kept, so the slot must outlive the emitter. A
// non-zero mute sets soundDelay to -1, so the sound never plays and only the emission delay keeps
// the entry busy.
void EffectSystem::spawnEmitter(std::int32_t bank, const formats::SfxSlot& slot, const Vec3& position,
                                std::uint32_t mute, const std::array<float, 9>* orientation) {
    if (bank < 0 || static_cast<std::size_t>(bank) >= banks.size()) return;
    Emitter* e = nullptr;
    for (Emitter& candidate : emitters) {
        if (candidate.slot == nullptr) {
            e = &candidate;
            break;
        }
    }
    if (e == nullptr) return;
    e->bank = bank;
    e->slot = &slot;
    e->position = position;
    e->soundDelay = mute != 0 ? -1.0f : slot.soundDelay;
    e->emitDelay = slot.emitDelay;
    Vec3 d = slot.direction;
    // Flag 0x40 jitters each axis by 2 × draw × kInvRandMax, e.g. a draw at half the generator's
    // top value adds 1.0 to that component.
    if (slot.flags & 0x40) {
        const int r1 = draw(kSiteDirectionX);
        const int r2 = draw(kSiteDirectionY);
        const int r3 = draw(kSiteDirectionZ);
        d[0] = static_cast<float>(d[0] + 2.0 * (r1 * kInvRandMax));
        d[1] = static_cast<float>(d[1] + 2.0 * (r2 * kInvRandMax));
        d[2] = static_cast<float>(d[2] + 2.0 * (r3 * kInvRandMax));
    }
    // The optional matrix is applied row by row to the direction, so a direction given in the
    // caller's frame is turned by it before the emitter matrix is built.
    if (orientation != nullptr) {
        const std::array<float, 9>& o = *orientation;
        d = {o[0] * d[0] + o[1] * d[1] + o[2] * d[2], o[3] * d[0] + o[4] * d[1] + o[5] * d[2],
             o[6] * d[0] + o[7] * d[1] + o[8] * d[2]};
    }
    // The matrix comes from the negated direction with no roll; emitParticles takes its rows as
    // the axes of each particle's velocity cone.
    e->orientation = render::buildDirectionMatrix(-d[0], -d[1], -d[2], 0.0f);
}

// Runs both countdowns of every occupied emitter and fires the sound and the emission on the step
// that takes each delay below zero; a delay of exactly 0 fires on the first update. Once both
// delays are spent the entry is freed, so a long sound delay keeps an emitter that has already
// emitted busy. All live particles then move by the same step. lastStep is also read by
// advancePath.
void EffectSystem::updateEmitters(float step) {
    lastStep = step;
    for (Emitter& e : emitters) {
        if (e.slot == nullptr) continue;
        const formats::SfxSlot& slot = *e.slot;
        if (e.soundDelay >= 0.0f) {
            e.soundDelay -= step;
            if (e.soundDelay < 0.0f && !noneId(slot.soundId) && playSound) {
                const Bank& b = banks[static_cast<std::size_t>(e.bank)];
                // Bank 0 plays from the global sound bank; every other bank plays under its scene
                // id.
                const std::uint32_t bankId = e.bank == 0 ? kGlobalBankId : b.sceneId;
                playSound(bankId, static_cast<std::int16_t>(slot.soundId), false, &e.position, 78.0f, 586.0f, 0);
            }
        }
        if (e.emitDelay >= 0.0f) {
            e.emitDelay -= step;
            if (e.emitDelay < 0.0f && !noneId(slot.spriteType)) emitParticles(e);
        }
        if (e.soundDelay < 0.0f && e.emitDelay < 0.0f) resetEmitter(e);
    }
    moveParticles(step);
}

// Looks up the slot's sprite model in the emitter's bank, then for each particle of the count
// claims a free particle and a free sprite, derives motion, size, spin, fade and colour rates from
// the slot and its flags, and appends the particle to the live list. A missing model only logs a
// message. When particles or sprites run out, the emission stops early and keeps the particles
// already made.
void EffectSystem::emitParticles(Emitter& emitter) {
    const formats::SfxSlot& slot = *emitter.slot;
    const Bank& bank = banks[static_cast<std::size_t>(emitter.bank)];
    const EffectSpriteModel* model = nullptr;
    for (const EffectSpriteModel& m : bank.sprites) {
        if (m.id == static_cast<std::int16_t>(slot.spriteType)) {
            model = &m;
            break;
        }
    }
    if (model == nullptr) {
        addMessage("sprite non existant : type " + std::to_string(slot.spriteType) + " de l'effet " +
                   std::to_string(slot.id));
        return;
    }
    // The model's quad count is the number of animation frames; moveParticles steps the sprite's
    // quad from 0 to frames − 1 over the particle's life.
    const std::size_t quadCount = model->model ? model->model->quads.size() : 0;
    const std::uint16_t frames = static_cast<std::uint16_t>(std::min<std::size_t>(quadCount, 0xFFFF));
    // Speed is the length of the slot's own direction, without the spawn jitter; a zero direction
    // gives every particle zero velocity, whatever the cone.
    const float speed = std::sqrt(slot.direction[0] * slot.direction[0] + slot.direction[1] * slot.direction[1] +
                                  slot.direction[2] * slot.direction[2]);
    float acceleration = 0.0f;
    // Bits 0x600 pick the sign of gravity: none set gives −gravity, 0x200 alone gives +gravity,
    // and any other combination gives none. It acts only on the vertical velocity.
    switch (slot.flags & 0x600) {
        case 0: acceleration = -slot.gravity; break;
        case 0x200: acceleration = slot.gravity; break;
        default: break;
    }
    std::int64_t n = slot.count;
    if (slot.flags & 0x80) {
        const int r = draw(kSiteExtraCount);
        const double extra = std::trunc(r * kInvRandMax * static_cast<double>(0.1f));
        // The factor is 0 for every value the generator gives; an override's wild answer
        // cannot overflow the count.
        if (std::isfinite(extra) && std::fabs(extra) < 1e6) {
            n += static_cast<std::int64_t>(extra) * slot.count;
        }
    }
    // A count of zero or less emits nothing.
    if (n < 1) return;
    // No emission can take more particles than the pool holds.
    n = std::min<std::int64_t>(n, static_cast<std::int64_t>(particles.size()));

    // Particles from a scene bank link to that bank's scene; bank 0 asks activeScene for the
    // current scene and links only when it answers true.
    std::uint32_t linkScene = 0;
    bool link = false;
    if (emitter.bank != 0) {
        linkScene = bank.sceneId;
        link = true;
    } else if (activeScene) {
        link = activeScene(linkScene);
    }

    // Both cursors only move forward within one emission: every entry taken in the loop is marked
    // in use, so each search resumes where the previous one stopped.
    std::size_t freeParticle = 0;
    std::size_t freeSprite = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        while (freeParticle < particles.size() && particles[freeParticle].inUse) ++freeParticle;
        if (freeParticle == particles.size()) return;
        while (freeSprite < sprites.size() && sprites[freeSprite].inUse) ++freeSprite;
        if (freeSprite == sprites.size()) return;
        const std::int32_t spriteIndex = static_cast<std::int32_t>(freeSprite);
        EffectSprite& sprite = sprites[freeSprite];
        sprite = EffectSprite{};
        sprite.inUse = 1;
        sprite.model = model;
        ++usedSprites;

        Vec3 velocity{};
        // The velocity is built in the emitter's frame. e is the angle from the local y axis, and
        // flag 0x1000 adds draw × kInvRandMax × coneAngle to it. a is a random azimuth. Local x, z
        // and y then take matrix rows 0, 1 and 2. With coneAngle 0, every particle moves at full
        // speed along minus the third row.
        if (speed != 0.0f) {
            double e = slot.coneAngle;
            if (slot.flags & 0x1000) {
                const int r = draw(kSiteCone);
                e = r * kInvRandMax * slot.coneAngle + e;
            }
            const int ra = draw(kSiteAzimuth);
            const double a = ra * kInvRandMax * 360.0 * kDegToRad;
            e *= kDegToRad;
            const double lx = std::cos(a) * std::sin(e) * speed;
            const double ly = -std::cos(e) * speed;
            const double lz = std::sin(a) * std::sin(e) * speed;
            const std::array<float, 9>& m = emitter.orientation;
            for (int j = 0; j < 3; ++j) {
                velocity[j] = static_cast<float>(lx * m[j] + lz * m[3 + j] + ly * m[6 + j]);
            }
        }
        Particle& p = particles[freeParticle];
        p = Particle{};
        p.inUse = 1;
        p.sprite = spriteIndex;
        p.velocity = velocity;
        p.acceleration = acceleration;
        sprite.quad = 0;
        sprite.position = emitter.position;
        sprite.sizeX = slot.size;
        sprite.sizeY = slot.size;

        // Flag 0x100 lengthens life by up to a tenth, e.g. life 2.0 with a draw at half the top
        // value gives 2.0 + 0.5 × 2.0 × 0.1 = 2.1.
        float life = slot.life;
        if (slot.flags & 0x100) {
            const int r = draw(kSiteLife);
            life = static_cast<float>(r * kInvRandMax * slot.life * 0.1 + life);
        }
        p.life = life;
        p.age = 0.0f;
        sprite.blendMode = static_cast<std::int8_t>(slot.lastByte);
        // Flag 0x4 grows the sprite by its birth size over the life, which doubles it; 0x2000
        // shrinks it to zero by the end; 0x4 wins when both are set.
        if (slot.flags & 0x4) {
            p.sizeRate = slot.size / life;
        } else if (slot.flags & 0x2000) {
            p.sizeRate = -slot.size / life;
        } else {
            p.sizeRate = 0.0f;
        }
        if (slot.flags & 0x10) {
            const int r = draw(kSiteAngle);
            sprite.angle = static_cast<float>(r * kInvRandMax * 360.0 * kDegToRad);
        } else {
            sprite.angle = 0.0f;
        }
        p.spinRate = static_cast<float>(slot.spin * kDegToRad);
        // With life 2.0 the fade rate is 0.5, so opacity falls from 0.99 to 0 after a total step
        // of 1.98. Lives under about 1.01 cap the rate at 0.99, and life 0 uses 1. Without the
        // flag, opacity stays at 0.5.
        if (slot.flags & 0x2) {
            // Starts fully visible so that the fade runs over the whole life.
            sprite.opacity = 0.99f;
            p.fadeRate = life == 0.0f ? 1.0f : std::min(1.0f / life, 0.99f);
        } else {
            sprite.opacity = 0.5f;
            p.fadeRate = 0.0f;
        }
        // Colours are 0xRRGGBB and the rates spread the change evenly over the life, e.g. start
        // 0x000000 and end 0xFF0000 with life 2.0 give a redRate of 127.5. When start and end
        // match, the rates keep their Particle{} values.
        const std::int32_t s = static_cast<std::int32_t>(slot.startColour);
        const std::int32_t t = static_cast<std::int32_t>(slot.endColour);
        p.red = static_cast<float>(s >> 16);
        p.green = static_cast<float>((s >> 8) & 0xFF);
        p.blue = static_cast<float>(s & 0xFF);
        if (s != t) {
            p.redRate = (static_cast<float>(t >> 16) - p.red) / life;
            p.greenRate = (static_cast<float>((t >> 8) & 0xFF) - p.green) / life;
            p.blueRate = (static_cast<float>(t & 0xFF) - p.blue) / life;
        }
        // With no life the rates divide by zero; the single move then shows the birth values.
        if (!std::isfinite(p.sizeRate)) p.sizeRate = 0.0f;
        if (!std::isfinite(p.redRate)) p.redRate = 0.0f;
        if (!std::isfinite(p.greenRate)) p.greenRate = 0.0f;
        if (!std::isfinite(p.blueRate)) p.blueRate = 0.0f;

        // Appending at the tail keeps the live list in birth order; a lastParticle of -1 marks an
        // empty list.
        if (link) linkSprite(linkScene, spriteIndex);
        p.next = -1;
        const std::int32_t index = static_cast<std::int32_t>(freeParticle);
        if (lastParticle >= 0) {
            particles[static_cast<std::size_t>(lastParticle)].next = index;
        } else {
            firstParticle = index;
        }
        lastParticle = index;
        p.frames = frames;
        ++liveParticles;
    }
}

// Walks the live list once. previous advances only past particles that stay, so endParticle always
// gets the real predecessor. next is read first because endParticle clears p.next.
void EffectSystem::moveParticles(float step) {
    std::int32_t previous = -1;
    std::int32_t i = firstParticle;
    // The list never holds more than the pool; the bound guards the walk anyway.
    for (std::size_t guard = 0; i >= 0 && guard < particles.size(); ++guard) {
        Particle& p = particles[static_cast<std::size_t>(i)];
        const std::int32_t next = p.next;
        // The test is age <= life, so a particle still moves on the step where its age equals its
        // life and ends on the following one; a life of 0 gets exactly one move.
        if (p.age <= p.life) {
            if (p.sprite >= 0) {
                EffectSprite& s = sprites[static_cast<std::size_t>(p.sprite)];
                for (int j = 0; j < 3; ++j) {
                    s.position[j] = static_cast<float>(s.position[j] + static_cast<double>(step) * p.velocity[j]);
                }
                s.angle = static_cast<float>(s.angle + static_cast<double>(step) * p.spinRate);
                s.sizeX = static_cast<float>(s.sizeX + static_cast<double>(step) * p.sizeRate);
                s.sizeY = static_cast<float>(s.sizeY + static_cast<double>(step) * p.sizeRate);
                p.red = static_cast<float>(p.red + static_cast<double>(step) * p.redRate);
                p.green = static_cast<float>(p.green + static_cast<double>(step) * p.greenRate);
                p.blue = static_cast<float>(p.blue + static_cast<double>(step) * p.blueRate);
                s.colour = (component(p.red) << 16) | (component(p.green) << 8) | component(p.blue);
                float opacity = static_cast<float>(s.opacity - static_cast<double>(step) * p.fadeRate);
                opacity = std::clamp(opacity, 0.0f, 0.99f);
                s.opacity = opacity;
                // The quad is age × (frames − 1) / life, truncated, e.g. 4 frames with life 2.0
                // show quad 1 at age 1.0 and quad 3 at age 2.0. Life 0 makes the quotient NaN, and
                // the guard then shows quad 0.
                const double q = static_cast<double>(p.age) * (static_cast<int>(p.frames) - 1) / p.life;
                s.quad = (std::isfinite(q) && q > -32768.0 && q < 32768.0)
                             ? static_cast<std::int16_t>(static_cast<std::int32_t>(q))
                             : static_cast<std::int16_t>(0);
            }
            // Acceleration changes only the vertical velocity, and it does so after the sprite has
            // moved, so it shows in the position from the next step on.
            p.velocity[1] = static_cast<float>(p.velocity[1] + static_cast<double>(step) * p.acceleration);
            p.age += step;
            previous = i;
        } else {
            endParticle(previous, i);
        }
        i = next;
    }
}

// Unlinks the particle given its predecessor (-1 when it heads the list), pulls the tail back if
// the particle was last, returns its sprite, and clears the entry so that emitParticles can reuse
// it.
void EffectSystem::endParticle(std::int32_t previous, std::int32_t index) {
    Particle& p = particles[static_cast<std::size_t>(index)];
    if (previous >= 0) {
        particles[static_cast<std::size_t>(previous)].next = p.next;
    } else {
        firstParticle = p.next;
    }
    if (lastParticle == index) lastParticle = previous;
    unlinkSprite(p.sprite);
    releaseSprite(p.sprite);
    p.sprite = -1;
    p.inUse = 0;
    p.next = -1;
    --liveParticles;
}

// Ends each live particle whose sprite model lies inside the storage of models; the other
// particles stay, and each becomes the predecessor for the next step of the walk.
void EffectSystem::releaseParticlesShowing(const std::vector<EffectSpriteModel>& models) {
    if (models.empty()) return;
    // Pointer order through std::less: the models are one array, any sprite model may be
    // compared with its ends.
    const std::less<const EffectSpriteModel*> before;
    const EffectSpriteModel* first = models.data();
    const EffectSpriteModel* end = models.data() + models.size();
    std::int32_t previous = -1;
    std::int32_t i = firstParticle;
    for (std::size_t guard = 0; i >= 0 && guard < particles.size(); ++guard) {
        const Particle& p = particles[static_cast<std::size_t>(i)];
        const std::int32_t next = p.next;
        const EffectSpriteModel* model = p.sprite >= 0 ? sprites[static_cast<std::size_t>(p.sprite)].model : nullptr;
        if (model != nullptr && !before(model, first) && before(model, end)) {
            endParticle(previous, i);
        } else {
            previous = i;
        }
        i = next;
    }
}

// Clears the whole live list without relinking node by node, since head and tail are reset at the
// end; each sprite is still unlinked and returned.
void EffectSystem::releaseParticles() {
    std::int32_t i = firstParticle;
    for (std::size_t guard = 0; i >= 0 && guard < particles.size(); ++guard) {
        Particle& p = particles[static_cast<std::size_t>(i)];
        const std::int32_t next = p.next;
        if (p.sprite >= 0) {
            unlinkSprite(p.sprite);
            releaseSprite(p.sprite);
            p.sprite = -1;
        }
        // Every particle of the list ends, so none stays marked live outside it.
        if (p.inUse) --liveParticles;
        p.inUse = 0;
        p.next = -1;
        i = next;
    }
    firstParticle = -1;
    lastParticle = -1;
}

}  // namespace velmora::game
