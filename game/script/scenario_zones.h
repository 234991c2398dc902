#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "formats/scenario_state.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_blocks.h"
#include "game/script/scene_polygon_grid.h"
#include "vm/tag_vm.h"

namespace velmora::game {

struct Perso;

// The zones of the loaded slots whose tags are enabled, entered into a polygon grid whose
// one owner is the player character. Each frame the character update scans the player
// against them: a zone it stands in cuts the camera to the zone's scene camera and, when
// the player faces into the zone, activates the zone's scenario block.
class ScenarioZones {
public:
    // The zones' way to the game.
    class Host {
    public:
        virtual ~Host() = default;
        // Cut the camera to the scene camera the zone names.
        virtual void cameraFromSceneEntity(const ZoneRef& zone) { (void)zone; }
        // While true, standing in a zone neither cuts the camera nor activates a block.
        virtual bool demoMode() { return false; }
    };

    static constexpr std::uint16_t kPolygonCapacity = 256;
    static constexpr std::uint16_t kOwnerCapacity = 1;

    ScenarioBlocks blocks;
    Host defaultHost;
    ScenePolygonGrid grid;
    // The zones entered into the grid: polygon id n is entry n - 1.
    std::vector<ZoneRef> refs;

    ScenarioZones();
    ScenarioZones(const ScenarioZones&) = delete;
    ScenarioZones& operator=(const ScenarioZones&) = delete;

    Host& host() const { return *host_; }
    // Null goes back to the default host.
    void setHost(Host* host) { host_ = host != nullptr ? host : &defaultHost; }

    // Enters the zones of the loaded slots whose tag bit is set in the scenario state; a
    // bit that cannot be read counts as clear. False, with the grid and `refs` emptied,
    // when they do not all fit.
    bool rebuild(const SceneSlots& slots, const formats::ScenarioState& state);
    bool rebuild(const SceneSlots& slots, const std::function<bool(std::int16_t)>& accepts);
    // Frees the block contexts whose zone no longer is in a loaded record, and the blocks
    // holding them.
    void purgeContexts(const SceneSlots& slots, vm::TagVm& vm);
    // Finds the zones the character stands in. Only the character registered in the grid
    // gets past its row test; every other character just has its in-zone flag cleared.
    void scan(Perso& perso, float radius);

private:
    void clear();

    Host* host_ = &defaultHost;
    // The records `refs` point into, held for as long as the refs exist: a slot can drop
    // its record before the next rebuild.
    std::vector<std::shared_ptr<const formats::Scene>> owners_;
};

}  // namespace velmora::game
