#pragma once

namespace velmora::game {

// Why a change of the saved-games file or of the settings failed, as the player is told it
// (the start menu's message line, the options screen's save page). Inferred, not specified.
enum class SaveProblem {
    None,
    DiskFull,            // no room left on the disk (or in the player's quota)
    ReadOnly,            // the saves folder or file may not be written
    Unreadable,          // a saved-games file is there but cannot be read, for no cause below
    Other,
    NotAFile,            // a folder or a pipe stands where the saved-games file should be
    NoAccess,            // the saved-games file may not be read
    BrokenLink,          // the file is a link that leads nowhere, or round in a loop
    TooLarge,            // larger than a saved-games file can be read
    FolderMissing,       // the saves folder is gone
    Busy,                // another program kept the saved-games file locked
    SettingsUnreadable,  // engine.ini is there but cannot be read, so it is not replaced
};

}  // namespace velmora::game
