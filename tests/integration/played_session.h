#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/game_files.h"
#include "game/session/game_session.h"
#include "game/session/session_digest.h"
#include "tests/support/steering.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

// A game session over the synthetic installation, built as the program builds it and
// driven only the way a player drives it: per step an input word (copied into the input
// queue as often as the game polls it, as the game view does) and a mouse delta. The
// digest of the game state is taken after every step.
namespace velmora::integration {

class PlayedSession {
public:
    // A game on a fresh copy of the installation.
    PlayedSession() : PlayedSession(freshInstall()) {}

    static std::shared_ptr<testkit::TempDir> freshInstall() {
        auto folder = std::make_shared<testkit::TempDir>();
        testkit::SyntheticInstall().writeTo(folder->path());
        return folder;
    }

    // A second session on the same installation folder (and its saved games).
    explicit PlayedSession(std::shared_ptr<testkit::TempDir> folder) : dir(std::move(folder)), files{dir->path()} {
        auto created = game::GameSession::create(files);
        if (!created) throw std::runtime_error(created.error().message);
        session = std::move(created.value());
        session->settingsWritable = true;
        session->saveFileWritable = true;
    }

    static constexpr std::size_t kQueueCopies = 16;

    std::shared_ptr<testkit::TempDir> dir;
    GameFiles files;
    std::unique_ptr<game::GameSession> session;
    std::vector<game::SessionDigest> digests;
    // What the player gave at each step, so that a run can be played again exactly.
    struct Input {
        std::uint32_t word = 0;
        std::int32_t dx = 0;
        std::int32_t dy = 0;
    };
    std::vector<Input> inputs;
    std::size_t stepCount = 0;
    bool recording = true;  // off for long runs: digests and inputs are then not kept
    // When not 0, the game's clock moves on this many milliseconds before each step, as the
    // game view sets it from the host's clock; 0 leaves it standing, and whatever runs for a
    // time (a fade, the hit noise) then runs on.
    std::uint32_t stepMs = 0;
    std::uint32_t clockMs = 0;
    // The game time each step advances: 1 is the game's own pace; a window on a busy machine
    // steps by other amounts, and uneven ones.
    std::function<float(std::size_t)> stepTime;

    game::GameSession& s() { return *session; }
    game::Perso* player() { return session->persos.player(); }

    void step(std::uint32_t word, std::int32_t dx = 0, std::int32_t dy = 0) {
        session->characterHost.inputQueue.assign(kQueueCopies, word);
        // As the game view does: a movement the game has not taken yet adds to the waiting
        // one, so the queue holds at most one.
        auto& mouse = session->characterHost.mouseQueue;
        if (dx != 0 || dy != 0) {
            if (mouse.empty()) {
                mouse.emplace_back(dx, dy);
            } else {
                mouse.front().first = static_cast<std::int32_t>(static_cast<std::uint32_t>(mouse.front().first) +
                                                                static_cast<std::uint32_t>(dx));
                mouse.front().second = static_cast<std::int32_t>(static_cast<std::uint32_t>(mouse.front().second) +
                                                                 static_cast<std::uint32_t>(dy));
            }
        }
        if (stepMs != 0) {
            clockMs += stepMs;
            session->world.clockNow = static_cast<std::int32_t>(clockMs);
        }
        session->frame(stepTime ? stepTime(stepCount) : 1.0f);
        ++stepCount;
        if (recording) {
            inputs.push_back({word, dx, dy});
            digests.push_back(game::digestSession(*session));
        }
    }
    void steps(int count, std::uint32_t word = 0) {
        for (int i = 0; i < count; ++i) step(word);
    }

    static float headingToward(float dx, float dz) { return testkit::headingToward(dx, dz); }

    // Walks toward (x, z) as a player would: turns toward it while it lies to one side,
    // walks while it lies ahead. Stops when within `radius` inches, when the player leaves
    // the walking mode, or after `limit` steps; true when it got there.
    bool walkTo(float x, float z, float radius, int limit) {
        for (int i = 0; i < limit; ++i) {
            game::Perso* p = player();
            if (p == nullptr || p->mode != 1) return false;
            const float dx = x - p->position[0];
            const float dz = z - p->position[2];
            if (std::hypot(dx, dz) < radius) return true;
            step(steer(headingToward(dx, dz) - p->heading));
        }
        return false;
    }

    // Turns on the spot until the player faces `heading` (within the turn rate).
    bool face(float heading, int limit) {
        for (int i = 0; i < limit; ++i) {
            game::Perso* p = player();
            if (p == nullptr) return false;
            const std::uint32_t word = steer(heading - p->heading) & ~testkit::synthetic::kForwardInput;
            if (word == 0) return true;
            step(word);
        }
        return false;
    }

    static std::uint32_t steer(float change) { return testkit::steerInput(change); }
};

}  // namespace velmora::integration
