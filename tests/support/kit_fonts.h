#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "core/game_files.h"
#include "game/ui/font_set.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/temp_dir.h"

namespace velmora::testkit {

// The bitmap fonts the test kit writes for an installation, loaded as the game loads them
// (unscaled; a test scales its own copy). Read once per program.
inline const game::FontSet& kitFonts() {
    static const game::FontSet fonts = [] {
        synthetic_parts::Files files;
        synthetic_parts::addTextFiles(files);
        TempDir dir;
        for (const auto& [name, bytes] : files) {
            if (name.rfind("FONTS/", 0) == 0) dir.write(name, bytes);
        }
        Result<game::FontSet> loaded = game::FontSet::load(GameFiles{dir.path()});
        if (!loaded.ok()) ADD_FAILURE() << loaded.error().message;
        return loaded.ok() ? std::move(loaded.value()) : game::FontSet({});
    }();
    return fonts;
}

}  // namespace velmora::testkit
