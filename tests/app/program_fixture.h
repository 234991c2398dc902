#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {

// Whole runs of the program on a display (Xvfb on CI) over the synthetic installation, with
// the preferences folder in a temporary folder, silent audio and scripted dialogs. Skips
// with the reason where no window with a GPU device can be made.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip("no video device: ", SDL_GetError());
        SDL_GPUDevice* probe = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
        const std::string why = SDL_GetError();
        if (probe) SDL_DestroyGPUDevice(probe);
        SDL_Quit();
        if (!probe) GTEST_SKIP() << testkit::gpuSkip("no GPU device can be made here: ", why);
        setEnv("XDG_DATA_HOME", (dir.path() / "data").c_str());
        setEnv("VELMORA_GAME_DIR", nullptr);
        setEnv("APPIMAGE", nullptr);
        setEnv("SDL_AUDIO_DRIVER", "dummy");  // SDL_Quit clears hints, not the environment
        testkit::SyntheticInstall().writeTo(install());
    }
    void TearDown() override { setEnv("SDL_AUDIO_DRIVER", nullptr); }

    // Both the process's environment and SDL's own copy of it.
    static void setEnv(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value, true);
        } else {
            unsetenv(name);
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
        }
    }

    std::filesystem::path install() const { return dir.path() / "Velmora"; }
    std::filesystem::path prefs() const { return dir.path() / "data" / "Velmora" / "new-velmora"; }

    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "velmora");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        return runProgram(int(argv.size()), argv.data(), dialogs, &report);
    }

    std::string logText() const {
        std::ifstream in(prefs() / "new-velmora.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testkit::TempDir dir;
    testkit::FakeDialogs dialogs;
    ProgramReport report;
};

}  // namespace velmora::debug
