// Character voices: sprites and sounds that moves of a character's move graph carry.
#include <bit>
#include <cmath>
#include <utility>

#include "game/characters/character_control.h"
#include "game/effects/effect_system.h"

namespace velmora::game {

// Reinterprets the first four words and the tail bit for bit as floats rather than converting
// their values, and reads spriteId as signed 16-bit, so 0xFFFF becomes -1. It is static and has no
// side effects, which lets updateChildVoices read an entry's flags before deciding how to register
// it.
EffectSystem::VoiceFields EffectSystem::decodeVoice(const formats::CtlVoice& voice) {
    VoiceFields f;
    f.length = std::bit_cast<float>(voice.words[0]);
    f.start = std::bit_cast<float>(voice.words[1]);
    f.end = std::bit_cast<float>(voice.words[2]);
    f.soundTime = std::bit_cast<float>(voice.words[3]);
    f.colour = voice.param;
    f.spriteId = static_cast<std::int16_t>(voice.spriteId);
    f.soundId = voice.arg;
    f.nodeKind = voice.nodeKind;
    f.flags = voice.mode;
    f.size = std::bit_cast<float>(voice.tail);
    return f;
}

// Shifts the node by 5.9055123 units towards the listener in x and z only; y is kept. The
// direction is scaled by the full 3D distance, so the shift shrinks when the listener is above or
// below. Example: listener (10,0,0), node at the origin: dx 10, distance 10, k 0.1, result
// (5.9055123, 0, 0). It uses listenerPosition as updateVoices last set it.
Vec3 EffectSystem::offsetFromListener(const Vec3& node) const {
    const double dx = static_cast<double>(listenerPosition[0]) - node[0];
    const double dy = static_cast<double>(listenerPosition[1]) - node[1];
    const double dz = static_cast<double>(listenerPosition[2]) - node[2];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At the listener there is no direction to move in: the point stays where it is.
    if (!(distance > 0.0) || !std::isfinite(distance)) return node;
    const double k = 1.0 / distance;
    return {static_cast<float>(node[0] + dx * k * 5.9055123), node[1], static_cast<float>(node[2] + dz * k * 5.9055123)};
}

void EffectSystem::setVoiceSprites(std::vector<EffectSpriteModel> models) {
    // The session replaces the models at a duel's start and on the way back; a voice keeps
    // its sound but loses a sprite that would show a model no longer held.
    for (Voice& v : voicePool) {
        // Only live voices that still hold a sprite are touched; their sprites are unlinked and
        // released while the old models are still held.
        if (v.number == 0 || v.sprite < 0) continue;
        unlinkSprite(v.sprite);
        releaseSprite(v.sprite);
        v.sprite = -1;
    }
    voiceSprites = std::move(models);
}

// Takes the first slot whose number is 0. Returns false only for a character outside 0..99 or a
// full pool; every other outcome is true, even one that ends with no sprite. The position stays at
// the origin unless the characterNode callback is set and finds the node.
bool EffectSystem::registerVoice(std::int32_t character, formats::CtlRef move, const formats::CtlVoice& voice,
                                 float time, bool soundDone, bool noSprite) {
    if (character < 0 || character > 99) return false;
    Voice* slot = nullptr;
    std::size_t index = 0;
    for (std::size_t i = 0; i < voicePool.size(); ++i) {
        if (voicePool[i].number == 0) {
            slot = &voicePool[i];
            index = i;
            break;
        }
    }
    if (slot == nullptr) {
        // The game loses such voices silently; here each loss is counted and listed.
        ++droppedVoices;
        addMessage("voice table full: voice dropped");
        return false;
    }
    Voice& v = *slot;
    // Resetting first keeps the sprite, state bits and hasNode of the slot's previous voice from
    // carrying over.
    v = Voice{};
    // Slot index plus one, so slot 0 gets number 1 and 0 stays free to mean an empty slot.
    v.number = static_cast<std::int16_t>(index + 1);
    v.entry = voice;
    v.fields = decodeVoice(voice);
    v.character = character;
    v.move = move;
    v.time = time;
    Vec3 position{};
    if (characterNode) {
        Vec3 node{};
        // Remembered so that updateVoices re-queries the node only for voices that had one at the
        // start.
        v.hasNode = characterNode(character, v.fields.nodeKind, node);
        if (v.hasNode) position = offsetFromListener(node);
    }
    if (!noSprite && v.fields.spriteId != 0) {
        const EffectSpriteModel* model = nullptr;
        for (const EffectSpriteModel& m : voiceSprites) {
            if (m.id == v.fields.spriteId) {
                model = &m;
                break;
            }
        }
        // Kept as the game has it: such a voice holds its slot until its sound is done; one
        // with no sound never frees it.
        if (model == nullptr) return true;
        if (!model->model) return true;
        const std::int32_t sprite = allocateSprite(model);
        // No free sprite: the voice goes on without one and keeps only its sound.
        if (sprite < 0) return true;
        v.sprite = sprite;
        EffectSprite& s = sprites[static_cast<std::size_t>(sprite)];
        s.blendMode = 4;
        // The model's quad count; updateVoices maps the elapsed part of the window onto these
        // quads.
        v.frames = static_cast<float>(model->model->quads.size());
        // A colour of 0 keeps the colour and opacity that allocateSprite gave the sprite.
        if (v.fields.colour != 0) {
            s.colour = v.fields.colour;
            s.opacity = 1.0f;
        }
        s.position = position;
        s.sizeX = v.fields.size;
        s.sizeY = v.fields.size;
        s.angle = (v.fields.flags & 0x4) ? static_cast<float>(draw(kSiteVoiceAngle) % 360) : 0.0f;
    }
    // Bit 0x1 means the sound is settled: already played elsewhere, or there is none, so
    // updateVoices never plays it. Bit 0x2 marks the sprite stage as settled for a voice that has
    // none.
    if (soundDone || v.fields.soundId == 0) v.state |= 0x1;
    if (noSprite) v.state |= 0x2;
    return true;
}

void EffectSystem::updateVoices(float step, const Vec3& camera) {
    // Stored first so that every offsetFromListener call in this update uses this step's camera.
    listenerPosition = camera;
    std::uint32_t scene = 0;
    const bool hasScene = activeScene && activeScene(scene);
    for (Voice& v : voicePool) {
        if (v.number == 0) continue;
        const VoiceFields& f = v.fields;
        const float t = v.time;
        // Flag 0x10 ties the sound to the move: once the character's current move differs from the
        // registering move, the sound is marked settled and never plays.
        if ((f.flags & 0x10) && characterMove && !(characterMove(v.character) == v.move)) v.state |= 0x1;
        float S = f.start;
        // An end of 0 means open-ended, taken as 10000; flag 0x2 also drops the start, so only the
        // length still limits the sprite.
        float E = f.end == 0.0f ? 10000.0f : f.end;
        if (f.flags & 0x2) {
            S = 0.0f;
            E = 10000.0f;
        }
        if (f.spriteId != 0 && v.sprite >= 0) {
            EffectSprite& s = sprites[static_cast<std::size_t>(v.sprite)];
            // The sprite shows while t lies in [S, min(S + length, E)].
            if (S <= t && t <= S + f.length && t <= E) {
                if (!(v.state & 0x2)) {
                    if (hasScene) linkSprite(scene, v.sprite);
                    v.state |= 0x2;
                }
                // Quad = (t - S) / length x frames, capped at frames - 1. Example: length 10, 5
                // frames: t - S = 4 gives quad 2; t - S = 10 gives 5, capped to 4. A length of 0
                // yields inf or NaN, which the range check below turns into quad 0.
                const double q = std::min(static_cast<double>(t - S) / f.length * v.frames,
                                          static_cast<double>(v.frames) - 1.0);
                s.quad = (std::isfinite(q) && q > -32768.0 && q < 32768.0)
                             ? static_cast<std::int16_t>(static_cast<std::int32_t>(q))
                             : static_cast<std::int16_t>(0);
                // Flag 0x1 follows the node every step; if the node is lost the sprite moves to
                // the origin.
                if (f.flags & 0x1) {
                    Vec3 node{};
                    if (v.hasNode && characterNode && characterNode(v.character, f.nodeKind, node)) {
                        s.position = offsetFromListener(node);
                    } else {
                        s.position = {0, 0, 0};
                    }
                }
                // Flag 0x8 spins the sprite by 2 degrees per tick of the step.
                if (f.flags & 0x8) s.angle += 2.0f * step;
            }
            // Past the window the sprite goes for good; from then on the voice waits only for its
            // sound.
            if (t > S + f.length || t > E) {
                unlinkSprite(v.sprite);
                releaseSprite(v.sprite);
                v.sprite = -1;
            }
        }
        // The sound plays once, unpositioned from the global bank, as soon as t reaches soundTime;
        // bit 0x1 is set even when no playSound callback is installed.
        if (f.soundId != 0 && !(v.state & 0x1) && f.soundTime <= t) {
            if (playSound) playSound(kGlobalBankId, f.soundId, false, nullptr, 0.0f, 0.0f, 0);
            v.state |= 0x1;
        }
        if (f.spriteId != 0 || f.soundId != 0) {
            // The slot is freed only when no sprite remains and the sound is settled; otherwise
            // time advances after all checks, so the first update sees the registration time.
            if (v.sprite < 0 && (v.state & 0x1)) {
                v = Voice{};
            } else {
                v.time += step;
            }
        }
    }
}

// A snapshot of the live voices, by value, in pool order.
std::vector<EffectSystem::VoiceInfo> EffectSystem::voices() const {
    std::vector<VoiceInfo> out;
    for (const Voice& v : voicePool) {
        if (v.number != 0) out.push_back({v.character, v.fields, v.time, v.sprite, v.state});
    }
    return out;
}

// Registers the voices of the character's current move, only for valid table and move references
// and moves flagged kCtlMoveVoices. On entering the move, or when the frame went backwards (a
// restart), every voice is registered, those with flag 0x2 without a sprite. While the frame
// advances within the move, each flag-0x2 voice whose frame window covers the current frame is
// registered again, with its sound settled and a sprite allowed. Example: previous frame 3, frame
// 4, start 2, end 0: registered. An unchanged frame registers nothing.
void updateChildVoices(EffectSystem& effects, std::int32_t character, const formats::CtlFile& ctl,
                       const CharacterControl& control, float time) {
    if (character < 0 || character > 99) return;
    const formats::CtlRef move = control.current;
    if (move.table < 0 || move.move < 0) return;
    if (static_cast<std::size_t>(move.table) >= ctl.tables.size()) return;
    const formats::CtlTable& table = ctl.tables[static_cast<std::size_t>(move.table)];
    if (static_cast<std::size_t>(move.move) >= table.moves.size()) return;
    const formats::CtlMove& m = table.moves[static_cast<std::size_t>(move.move)];
    if (!(m.flagsByte() & formats::kCtlMoveVoices)) return;
    const float c = control.frame;
    const float q = control.previousFrame;
    if (!(move == control.previous) || c < q) {
        for (const formats::CtlVoice& voice : m.voices) {
            const EffectSystem::VoiceFields f = EffectSystem::decodeVoice(voice);
            effects.registerVoice(character, move, voice, time, false, (f.flags & 0x2) != 0);
        }
    } else if (c != q) {
        for (const formats::CtlVoice& voice : m.voices) {
            const EffectSystem::VoiceFields f = EffectSystem::decodeVoice(voice);
            if ((f.flags & 0x2) && f.start <= c && (f.end == 0.0f || f.end >= c)) {
                effects.registerVoice(character, move, voice, time, true, false);
            }
        }
    }
}

}  // namespace velmora::game
