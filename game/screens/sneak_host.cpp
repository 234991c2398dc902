/*
 * Default bodies of Sneak::Host's operations: each records its own name through note and gives the
 * answer of a game with nothing to offer. Every bool query answers false, the statistic, picture
 * id and type code answer 0, the scene name is empty and the slider destination is -1. The screens
 * read these as failure or absence. With this host, using an object plays the unusable sound, a
 * combine ends in the no-combination message and the map page falls back to the inventory tab.
 */
#include "game/screens/sneak.h"

// The neutral answers of the sneak host: what a game without objects, player or vehicle
// would answer. Each call is counted by name for diagnostics.

namespace velmora::game {

// useHighlightedObject treats only code 1 as placed, so this reply counts as a failed use, as do
// the buy and sell replies below.
Sneak::Host::Reply Sneak::Host::useObjectFromList(int) {
    note("useObjectFromList");
    return {0, 3};
}

Sneak::Host::Reply Sneak::Host::buyObject(int) {
    note("buyObject");
    return {0, 3};
}

Sneak::Host::Reply Sneak::Host::sellObject(int) {
    note("sellObject");
    return {0, 3};
}

int Sneak::Host::characterStat(int) {
    note("characterStat");
    return 0;
}

void Sneak::Host::addZoneToScene(int, int) { note("addZoneToScene"); }

void Sneak::Host::attachObjectToPlayer(int) { note("attachObjectToPlayer"); }

bool Sneak::Host::combineObjects(int, int) {
    note("combineObjects");
    return false;
}

bool Sneak::Host::playerPosition(std::array<float, 3>&) {
    note("playerPosition");
    return false;
}

bool Sneak::Host::destinationPosition(int, std::array<float, 3>&) {
    note("destinationPosition");
    return false;
}

std::string Sneak::Host::activeSceneBaseName() {
    note("activeSceneBaseName");
    return std::string();
}

// enterSceneBackground takes 0 as the no-map answer and switches back to the inventory tab.
int Sneak::Host::loadSceneBackgroundImage(const std::string&) {
    note("loadSceneBackgroundImage");
    return 0;
}

void Sneak::Host::freeSceneBackgroundImage(int) { note("freeSceneBackgroundImage"); }

bool Sneak::Host::callSliderToPosition(const std::array<float, 3>&) {
    note("callSliderToPosition");
    return false;
}

int Sneak::Host::sceneAreaTransitionId() {
    note("sceneAreaTransitionId");
    return -1;  // no destination pending
}

void Sneak::Host::setSceneAreaTransitionId(int) { note("setSceneAreaTransitionId"); }

void Sneak::Host::clearActiveObjectSlot() { note("clearActiveObjectSlot"); }

bool Sneak::Host::startCameraFollow() {
    note("startCameraFollow");
    return false;
}

void Sneak::Host::seatPlayerInSlider() { note("seatPlayerInSlider"); }

void Sneak::Host::enableCinematicScene() { note("enableCinematicScene"); }

void Sneak::Host::message(int) { note("message"); }

void Sneak::Host::screenMessage(int, int) { note("screenMessage"); }

void Sneak::Host::playUiSound(int) { note("playUiSound"); }

int Sneak::Host::objectTypeCode(int) {
    note("objectTypeCode");
    return 0;
}

}  // namespace velmora::game
