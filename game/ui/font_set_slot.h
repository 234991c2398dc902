#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error_list.h"
#include "core/game_files.h"
#include "game/ui/font_set.h"

namespace velmora::game {

// Where the session keeps its font set: loaded on first use, and scaled to the output on
// every use. Every text of every frame asks for the set, so a load that failed is not
// tried again (thirteen file reads each time) until the installation or the scale
// changes; meanwhile each refused use counts the one failure text again in errors().
class FontSetSlot {
public:
    // The set, at this scale, for the installation of files; null while the fonts cannot
    // be loaded.
    FontSet* get(const GameFiles& files, double scale);

    // The load failures: each text once, repeats counted.
    const ErrorList& errors() const { return errors_; }
    // Loads started so far.
    std::uint64_t loadAttempts() const { return loadAttempts_; }

private:
    std::optional<FontSet> set_;
    std::filesystem::path root_;  // the installation of set_ or of the failure
    bool failed_ = false;
    double failedScale_ = 0.0;
    std::string failure_;
    ErrorList errors_;
    std::uint64_t loadAttempts_ = 0;
};

}  // namespace velmora::game
