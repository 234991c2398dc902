#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/game_files.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {

// A session over the synthetic installation, attached as the host application attaches it:
// its saved games and settings writable, the settings in a folder of their own.
class MenuHostFixture : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::TempDir prefs;
    GameFiles files{dir.path()};
    std::unique_ptr<GameSession> session;

    void SetUp() override {
        testkit::SyntheticInstall().writeTo(dir.path());
        session = create();
    }

    virtual std::unique_ptr<GameSession> create() {
        auto created = GameSession::create(files);
        EXPECT_TRUE(created) << created.error().message;
        auto s = std::move(created.value());
        s->saveFileWritable = true;
        s->settingsWritable = true;
        s->engineSettingsPath = prefs.path() / "engine.ini";
        return s;
    }

    std::filesystem::path games() const { return dir.path() / "IAM" / "GAMES"; }
    std::vector<std::uint8_t> gamesBytes() const { return testkit::readFileBytes(games()); }
    GameSession::MenuHost& menu() { return *session->menuHost; }
};

}  // namespace velmora::game
