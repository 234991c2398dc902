#include <cstdint>

#include "tests/support/iam_builder.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_shops.h"
#include "tests/support/synthetic_terminals.h"
#include "tests/support/tag_assembler.h"

// The zones that open the shops, the terminal, the multiplan and the lift's keypad in play
// (see synthetic_terminals.h).

namespace velmora::testkit::synthetic_parts {

using namespace synthetic;

void addTerminalRows(SceneRecordBuilder& hall) {
    // The pawnshop first, so that a player who came with nothing but the lamp has money to
    // spend at the lamp maker.
    TagAssembler counter;
    counter.op("ShowTagI2DBitmap", kPawnshopSlot, -1, kPawnshopVar)
        .op("ShowTagI2DBitmap", kLampMakerSlot, kStockList, kLampMakerVar)
        .op("EndTagScriptBlock");
    hall.row(2, squareZone(kCounterZone, kCounterPoint, kScreenZoneHalf, hall.payload(counter.bytes())));

    TagAssembler terminal;
    terminal.op("ShowTagI2DBitmap", kTerminalSlot, -1, kTerminalVar).op("EndTagScriptBlock");
    hall.row(2, squareZone(kTerminalZone, kTerminalPoint, kScreenZoneHalf, hall.payload(terminal.bytes())));

    TagAssembler store;
    store.op("ShowTagI2DBitmap", kMultiplanSlot, -1, -1)
        .op("SetTagVariableShort", kStoreRoomVar, 1)
        .op("EndTagScriptBlock");
    hall.row(2, squareZone(kStoreRoomZone, kStoreRoomPoint, kScreenZoneHalf, hall.payload(store.bytes())));

    TagAssembler lift;
    lift.op("ShowTagI2DBitmap", kLiftSlot, -1, kLiftVar).op("EndTagScriptBlock");
    hall.row(2, squareZone(kLiftZone, kLiftPoint, kScreenZoneHalf, hall.payload(lift.bytes())));
}

}  // namespace velmora::testkit::synthetic_parts
