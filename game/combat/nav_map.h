#pragma once

#include <cstdint>

namespace velmora::game {

// The navigation tile map of a fight scene, as far as the session's door adapter reaches
// it. Awaits the combat subsystem: it loads no map yet, and only its owner area and its
// door host stand.
class NavMap {
public:
    // The map's way to the door objects of the scene that owns it.
    class Host {
    public:
        virtual ~Host() = default;
        // The state code of the door pair (0 none).
        virtual int doorPairState(int first, int second) {
            (void)first, (void)second;
            return 0;
        }
        virtual bool ownerLoaded() { return false; }
        virtual void activateDoorObject(int n) { (void)n; }
    };
    class DefaultHost final : public Host {};

    DefaultHost defaultHost;
    Host* doorHost = &defaultHost;
    std::int32_t ownerArea = -1;  // the area whose scene owns the map; -1 none

    NavMap() = default;
    NavMap(const NavMap&) = delete;
    NavMap& operator=(const NavMap&) = delete;

    // Null goes back to the default host.
    void setDoorHost(Host* host) { doorHost = host != nullptr ? host : &defaultHost; }
};

}  // namespace velmora::game
