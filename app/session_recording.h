#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/trace_writer.h"

namespace velmora::debug {

// The values a recording's trace header carries.
struct RecordHeader {
    static constexpr const char* kFormat = "1";

    std::string engine;
    bool measured = false;
    bool finishOnExactEnd = false;
    std::uint32_t startMs = 0;
    std::uint32_t seed = 0;
    std::int32_t slot = -1;
};

// Everything the game view handed to the session for one engine step.
struct RecordedFrame {
    float dt = 1.0f;
    std::uint32_t timeMs = 0;
    std::uint32_t inputMask = 0;
    std::uint32_t keyQueueHead = 0;
    bool escape = false;
    bool pauseButton = false;
    std::int32_t mouseDx = 0;
    std::int32_t mouseDy = 0;
    std::vector<char> typedCharacters;
    // (device type, button); filled only in a replay.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> buttonCaptures;
};

// The state summary a replay compares after every step. The player fields are 0 when the
// session has no player.
struct FrameDigest {
    std::uint32_t randState = 0;
    std::uint32_t area = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    // The rest of the game's digest (player mode, characters, scenario, text, HUD, duel,
    // screens, crowd, combat), so that a replay also checks every subsystem the six values
    // above do not see. A recording made without them compares the six only.
    static constexpr std::size_t kGameFields = 9;
    std::array<std::uint32_t, kGameFields> game{};
    bool hasGame = false;
};

// Equal when the words are equal and the floats equal bit for bit (0.0 and -0.0 differ);
// the game fields count when both digests have them.
bool sameDigest(const FrameDigest& a, const FrameDigest& b);
// The name of the first game field that differs, when both have them; empty otherwise.
std::string firstGameFieldDiffering(const FrameDigest& a, const FrameDigest& b);

// Device types of a button capture.
inline constexpr std::uint32_t kCaptureKeyboard = 1;
inline constexpr std::uint32_t kCaptureMouse = 2;
inline constexpr std::uint32_t kCaptureGamepad = 4;

// "trace.bin" inside a recording folder.
std::filesystem::path tracePath(const std::filesystem::path& folder);

// Writes a recording's trace: per step the input first (beginFrame), then the digest
// (endFrame). Destroying it flushes and closes the file.
class SessionRecorder {
public:
    static Result<SessionRecorder> create(const std::filesystem::path& folder, const RecordHeader& header);

    SessionRecorder(SessionRecorder&&) = default;
    SessionRecorder& operator=(SessionRecorder&&) = default;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Writes the step's input records and flushes; false once any write has failed.
    bool beginFrame(std::uint32_t frame, const RecordedFrame& f);
    void button(std::uint32_t deviceType, std::uint32_t button);
    void endFrame(const FrameDigest& digest);

    TraceWriter writer;

private:
    explicit SessionRecorder(TraceWriter writer) : writer(std::move(writer)) {}
};

// A recording read back.
class SessionRecording {
public:
    static bool isRecording(const std::filesystem::path& folder);
    static Result<SessionRecording> load(const std::filesystem::path& folder);

    // Step n (1-based); step 0 and steps past the end are idle frames whose game time
    // goes on from the last recorded one.
    RecordedFrame frame(std::uint32_t n) const;
    std::optional<FrameDigest> digest(std::uint32_t n) const;

    RecordHeader header;
    std::vector<RecordedFrame> frames;
    std::vector<std::optional<FrameDigest>> digests;
    // Records read before the end of the file, a sequence gap or a cut tail.
    std::uint64_t recordsRead = 0;
};

}  // namespace velmora::debug
