#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "game/session/game_session.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::testfix {

// A session built from a synthetic installation, and helpers that put characters and scene
// entries in place as a finished load leaves them.
class SessionFixture : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    std::unique_ptr<GameSession> session;

    void SetUp() override {
        testkit::SyntheticInstall().writeTo(dir.path());
        auto created = GameSession::create(files);
        ASSERT_TRUE(created) << created.error().message;
        session = std::move(created.value());
    }

    Perso& perso(std::int32_t slot) { return session->persos.persos[static_cast<std::size_t>(slot)]; }

    Perso& makePlayer(std::int32_t slot = 0) {
        Perso& p = perso(slot);
        p.state = kPersoLoaded;
        session->persos.playerSlot = slot;
        return p;
    }

    // Scene entry `entry` holding `area`, with root nodes at the given world positions.
    SceneNodeTree& makeEntry(std::int32_t entry, std::uint32_t area, std::initializer_list<std::array<float, 3>> nodes) {
        SceneGraph::Entry& e = session->graph.entries[static_cast<std::size_t>(entry)];
        e.state = SceneGraph::kEntryInUse;
        e.areaId = area;
        for (const auto& position : nodes) {
            const std::int32_t n = e.tree.add("node", -1);
            e.tree.nodes[static_cast<std::size_t>(n)].worldPosition = position;
        }
        return e.tree;
    }
};

}  // namespace velmora::game::testfix
