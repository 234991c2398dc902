/*
 * Default bodies for every host operation. Each one first records its call in callCounts under the
 * operation's name, then does nothing or gives a neutral reply, so a screen can run against a host
 * that provides nothing. List queries answer code 3 (list unavailable), commands and tests answer
 * code 2, and the visible count and input mask read 0.
 */
#include "game/ui/ui_host.h"

#include <string_view>

namespace velmora::game::ui {

void Host::note(const char* name) {
    const std::string_view key(name);
    const auto it = callCounts.find(key);
    if (it != callCounts.end()) {
        ++it->second;
    } else {
        // A first call stores the name with a count of 1; each later call finds it and adds one.
        callCounts.emplace(key, 1);
    }
}

void Host::setObjectListContext(int) { note("setObjectListContext"); }

Host::Reply Host::objectListCount() {
    note("objectListCount");
    return {0, 3};
}

Host::Reply Host::loadActiveObjectRecord(int) {
    note("loadActiveObjectRecord");
    return {0, 3};
}

Host::Reply Host::objectField(int) {
    note("objectField");
    return {0, 3};
}

Host::Reply Host::moveObjectBetweenLists(int, int) {
    note("moveObjectBetweenLists");
    return {0, 2};
}

Host::Reply Host::isObjectInList(int) {
    note("isObjectInList");
    return {0, 2};
}

int Host::countVisibleObjects() {
    note("countVisibleObjects");
    return 0;
}

void Host::loadScenarObjectImage(int) { note("loadScenarObjectImage"); }

void Host::freeScenarObjectImage() { note("freeScenarObjectImage"); }

void Host::loadCinematicScenes() { note("loadCinematicScenes"); }

void Host::releaseCinematicScenes() { note("releaseCinematicScenes"); }

void Host::setInputButtonMask(std::uint32_t) { note("setInputButtonMask"); }

std::uint32_t Host::inputButtonMask() {
    note("inputButtonMask");
    return 0;
}

}  // namespace velmora::game::ui
