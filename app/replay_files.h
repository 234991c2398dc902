#pragma once

#include <filesystem>
#include <string>

namespace velmora::debug {

// The replay's private copies of a recording's "GAMES" and "engine.ini", so that saving or
// changing settings during a replay never writes into the recording or the user's files.
// The folder is made afresh in the system's temporary folder under a name no one can
// guess, readable only by us; an existing entry of that name (a folder or a link someone
// planted) is never taken over, and only a folder this object made is ever removed.
class ReplayFiles {
public:
    ReplayFiles() = default;
    ReplayFiles(const ReplayFiles&) = delete;
    ReplayFiles& operator=(const ReplayFiles&) = delete;
    ~ReplayFiles();

    // Makes the folder and copies what the recording folder holds. False with `error`
    // ("Replay: " + the system's message) on failure; what was made is still removed later.
    bool prepare(const std::filesystem::path& recordingFolder, const std::filesystem::path& tempRoot,
                 std::string& error);
    // Removes the folder and everything in it, ignoring errors.
    void remove();

    const std::filesystem::path& folder() const { return folder_; }

    static constexpr const char* kPrefix = "new-velmora-rejeu-";

private:
    std::filesystem::path folder_;
};

}  // namespace velmora::debug
