#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::testing {

// Passes the scenario engine's scenario calls to the session, as the session's start
// host does.
class ForwardingStartHost : public ScenarioEngine::Host {
public:
    GameSession* session = nullptr;
    void seedScenarioStart() override { session->seedScenario(true); }
    void loadScenarioStart() override { session->seedScenario(false); }
    void swapActiveScene() override { session->swapActiveScene(); }
    bool loadScenarioFromSave(int slot) override { return session->loadScenarioFromSave(slot); }
};

// A session over the synthetic installation (changed first by the test when it likes),
// with the scenario engine's calls reaching it.
class SessionOnInstall {
public:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    ForwardingStartHost startHost;
    std::unique_ptr<GameSession> session;

    explicit SessionOnInstall(const testkit::SyntheticInstall& install = testkit::SyntheticInstall()) {
        install.writeTo(dir.path());
        auto created = GameSession::create(files);
        if (!created) throw std::runtime_error(created.error().message);
        session = std::move(created.value());
        startHost.session = session.get();
        session->loop->scenarioHost.wrapped = &startHost;
    }

    GameSession& s() { return *session; }
    Perso* player() { return session->persos.player(); }
    std::filesystem::path path(const std::string& name) const { return dir.path() / name; }
    // Replaces an installation file on disk after the session was built.
    void replace(const std::string& name, const std::vector<std::uint8_t>& bytes) const { dir.write(name, bytes); }
    void remove(const std::string& name) const { std::filesystem::remove(dir.path() / name); }
};

}  // namespace velmora::game::testing
