#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/anim_bank.h"
#include "formats/morph.h"
#include "formats/three_do.h"

namespace velmora::game {

class PersoSystem;

// Animates the character who speaks a line. The line's morph stream file carries the
// voice (played by the game audio) and, frame by frame at 30 frames per second of game
// time, a rotation per animated node, the translation of the character's root and the
// face's morphed vertices. The speech morph turns that into a speech pose that overrides
// the character's own pose, moves the root, rewrites the face mesh, and blends in from
// and out to the animation the character was playing.
//
// One per session, main thread only. Game times are milliseconds taken as unsigned 32-bit
// numbers, so a clock earlier than the start reads as far past it.
class SpeechMorph {
public:
    static constexpr std::uint32_t kNoTrack = 0xFFFFFFFF;
    // How long a line whose file is missing or broken waits before it counts as finished.
    static constexpr std::uint32_t kFailedLineMs = 5000;

    SpeechMorph(const GameFiles& files, PersoSystem& characters) : files(files), characters(characters) {}
    SpeechMorph(const SpeechMorph&) = delete;
    SpeechMorph& operator=(const SpeechMorph&) = delete;

    // Replaces any current speech. False only when the slot is outside 0..99 or the
    // character has no root node, scene entry or model; a missing or broken file still
    // starts a (silent, unanimated) line. `name` is looked up under "MORPH\" unless it
    // holds a backslash.
    bool start(std::int32_t character, const std::string& name, std::uint32_t now);
    // Poses the character for the time `now`; the last frame is held past the end.
    void update(std::uint32_t now);
    // The line lasts one frame longer than its frames; a failed one 5000 ms.
    bool finished(std::uint32_t now) const;
    // Gives the character back its own pose and face. Safe to call at any time.
    void stop();

    std::size_t frameCount() const { return morph ? morph->frameCount : 0; }

    const GameFiles& files;
    PersoSystem& characters;
    std::int32_t character = -1;
    // Passed to the morph reader as the track to use when none matches the character.
    std::int32_t lastSelectedTrack = 0;
    std::uint32_t startTime = 0;
    std::uint64_t currentFrame = 0;
    bool failed = false;
    std::optional<formats::Morph3dm> morph;
    std::int32_t faceNode = -1;
    std::int32_t faceEntry = -1;
    // Installed on the face node as its vertex override while the line lasts.
    std::shared_ptr<std::vector<formats::Vertex>> installedVertices;
    std::vector<formats::Vertex> baseVertices;
    float yaw = 0.0f;  // degrees
    std::array<float, 9> yawMatrix{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> yawQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 3> rootBasePosition{};
    // A copy of the animation the character was playing when the line started (the
    // character may change or drop it while speaking), and its keyframe position then.
    std::shared_ptr<const formats::AnimBank> bank;
    float bankPosition = 0.0f;
    float blendIn = 0.0f;   // frames
    float blendOut = 0.0f;  // frames
    // Set by the session before every update: the track left to the character's own pose.
    std::uint32_t excludedTrack = kNoTrack;
    std::vector<std::array<float, 3>> rootPath;  // cumulative root translation per frame
    std::vector<std::string> errors;

private:
    // The character's root node's 3DO node id, kNoTrack when any link is missing.
    std::uint32_t rootTrackId(std::int32_t slot) const;
    void installFace(std::int32_t slot);
};

}  // namespace velmora::game
