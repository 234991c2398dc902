#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The sneak screen: the player's notebook of tabs (identity, slider, inventory, memory,
// options, leave), the videophone page and the map. Awaits the sneak screen of the screens
// subsystem: only its host interface, its construction and its opening stand here so far.
class Sneak {
public:
    // The game as the sneak screen and the shop-like screens reach it, beyond the object
    // lists of the interface engine. Every operation has a body: the defaults do nothing or
    // answer the neutral reply and count the call by name, so a screen runs on a host that
    // provides nothing.
    class Host : public ui::Host {
    public:
        // A position of the selected list used: code 1 with the scene object number when
        // it was placed, 2 refused, 3 no list selected.
        virtual Reply useObjectFromList(int index);
        virtual Reply buyObject(int index);
        virtual Reply sellObject(int index);
        // A statistic of the player (4 the money); 0 when it has none.
        virtual int characterStat(int stat);
        virtual void addZoneToScene(int zone, int record);
        virtual void attachObjectToPlayer(int object);
        virtual bool combineObjects(int first, int second);
        virtual bool playerPosition(std::array<float, 3>& position);
        virtual bool destinationPosition(int destination, std::array<float, 3>& position);
        virtual std::string activeSceneBaseName();
        virtual int loadSceneBackgroundImage(const std::string& name);
        virtual void freeSceneBackgroundImage(int image);
        virtual bool callSliderToPosition(const std::array<float, 3>& position);
        virtual int sceneAreaTransitionId();
        virtual void setSceneAreaTransitionId(int id);
        virtual void clearActiveObjectSlot();
        virtual bool startCameraFollow();
        virtual void seatPlayerInSlider();
        virtual void enableCinematicScene();
        // Line `line` of the sneak screen's texts as the screens' message.
        virtual void message(int line);
        // Line `line` of the text named by the slot's screen asset as the screens' message.
        virtual void screenMessage(int slot, int line);
        virtual void playUiSound(int sound);
        virtual int objectTypeCode(int index);
    };

    static constexpr std::uint32_t kIdentityTab = 0x4DED80;

    Sneak(ui::System& system, Host& host) : system_(system), host_(host) { bindHandlers(); }

    // Looks up the pages; the tabs' handlers come with the screen.
    void bindHandlers() { identityClass_ = system_.classAt(kIdentityTab); }
    // Opens on the identity tab. `withoutOptions` is true for slot 7 (no options companion).
    void initialize(ui::Instance& instance, bool withoutOptions) {
        (void)withoutOptions;
        instance.currentClass = identityClass_;
        system_.activate(instance);
    }
    void release(ui::Instance& instance) { (void)instance; }

    // Filled by the screen manager: focus the options companion, and hide or show it.
    std::function<void()> focusOptions;
    std::function<void(bool)> hideOptions;

private:
    ui::System& system_;
    [[maybe_unused]] Host& host_;
    std::int32_t identityClass_ = -1;
};

}  // namespace velmora::game
