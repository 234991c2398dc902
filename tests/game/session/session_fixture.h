#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/game_files.h"
#include "formats/ctl.h"
#include "game/session/game_session.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::testfix {

// A session built from the synthetic installation. Starting a game is not the session's
// yet, so `loadStartArea` does by hand the part of it the frame step needs: the start
// state's area loaded into scene slot 0 and running, with its spawned characters.
struct SyntheticSession {
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    std::unique_ptr<game::GameSession> session;

    explicit SyntheticSession(const testkit::SyntheticInstall& install = testkit::SyntheticInstall()) {
        install.writeTo(dir.path());
        auto created = game::GameSession::create(files);
        if (!created) throw std::runtime_error(created.error().message);
        session = std::move(created.value());
    }

    // Returns the character slot of the guide that the start area spawns, -1 without one.
    std::int32_t loadStartArea() {
        game::GameSession& s = *session;
        const int area = s.world.state.currentArea();
        s.world.state.setAreaScene(area, static_cast<short>(s.world.state.linkedScene()));
        auto loaded = s.slots.loadArea(static_cast<std::uint32_t>(area), 0);
        if (!loaded) throw std::runtime_error(loaded.error().message);
        bool done = false;
        for (int pump = 0; pump < 64 && !done; ++pump) {
            auto step = s.slots.loadSlotAsync(0);
            if (!step) throw std::runtime_error(step.error().message);
            done = step.value();
            s.fileQueue.loadDuringFrame();
        }
        if (!done) throw std::runtime_error("the start area did not load");
        s.vm.rememberedContext = s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaContext;
        for (std::size_t slot = 0; slot < s.slots.characterIds.size(); ++slot) {
            if (s.slots.characterIds[slot] == testkit::synthetic::kGuideId) return static_cast<std::int32_t>(slot);
        }
        return -1;
    }

    // Character `slot` walks the player's move graph, which has the shooting stance.
    void walkThePlayersGraph(std::int32_t slot) {
        auto bytes = files.read("ANIMS/KAEL.CTL");
        if (!bytes) throw std::runtime_error(bytes.error().message);
        auto graph = formats::parseCtl(bytes.value());
        if (!graph) throw std::runtime_error(graph.error().message);
        if (!session->updater.startControl(slot, std::make_shared<const formats::CtlFile>(std::move(graph.value())), true))
            throw std::runtime_error("the player's move graph did not start");
    }
};

}  // namespace velmora::testfix
