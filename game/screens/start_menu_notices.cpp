#include "game/screens/start_menu.h"

// What the start menu's message line says of the saved-games file: why a save, a delete or
// a new file failed, and what is wrong with the file as listed.

namespace velmora::game {

std::string StartMenu::failureText(const std::string& failed, SaveProblem problem) {
    constexpr const char* kCannotRead = "The saved-games file cannot be read";
    switch (problem) {
    case SaveProblem::DiskFull: return failed + ": the disk is full";
    case SaveProblem::ReadOnly: return failed + ": the saves folder cannot be written";
    case SaveProblem::Unreadable: return kCannotRead;
    case SaveProblem::NotAFile: return std::string(kCannotRead) + ": it is not a file";
    case SaveProblem::NoAccess: return std::string(kCannotRead) + ": access is denied";
    case SaveProblem::BrokenLink: return std::string(kCannotRead) + ": a link is broken";
    case SaveProblem::TooLarge: return failed + ": the saved-games file is too large";
    case SaveProblem::FolderMissing: return failed + ": the saves folder is missing";
    case SaveProblem::Busy: return failed + ": the saved-games file is in use";
    case SaveProblem::SettingsUnreadable: return failed + ": engine.ini cannot be read";
    case SaveProblem::None:
    case SaveProblem::Other: break;
    }
    return failed;
}

void StartMenu::showFileNotice() {
    if (!fileRead) {
        const SaveProblem problem = host_.listProblem();
        if (problem != SaveProblem::None) showMessage(failureText(kNoListText, problem));
        return;
    }
    if (fileFull()) return;  // the line's own text says so
    if (host_.saveFileDamaged()) {
        showMessage(kDamagedFileText);
    } else if (host_.savedSettingsUnread()) {
        showMessage(kSettingsUnreadText);
    }
}

}  // namespace velmora::game
