#pragma once

// The program's log lines for what happens in a game, each written once when it happens: a
// screen opened or closed, the page, list and entry a screen has selected, the player placed
// in a game or entering another area, the inventory or the player's money changing, a dialogue or a fight starting
// and ending (a fight's end says who won), a dialogue waiting for a key, the player's vehicle
// called, parked, boarded, flown and landed, a game saved; and,
// when asked for, every change of the input the steps read and of the held keys a flush
// hides from the game, each typed character the game took and the player's place and
// heading whenever they change (a driver steers by them as a player steers by the screen).
// A driver that plays the program by key presses synchronises on these lines, so that it
// never depends on how fast the machine runs the program.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora::debug {

class GameEventsLog {
public:
    // What the game looked like after one step.
    struct Observation {
        std::uint32_t frame = 0;
        // The slot codes of the open interface screens; codes outside 0..kSlotCodes-1 are
        // not followed.
        std::bitset<256> openScreens;
        // What the first kScreens open screens have selected: the page (its address), the
        // position of the list that takes input and the entry selected in it (-1: none);
        // on the start menu and the save screen also the save list's row (-1: its header)
        // and the player name it lists.
        struct Selection {
            std::int32_t slot = -1;
            std::uint32_t page = 0;
            std::int32_t list = -1;
            std::int32_t entry = -1;
            bool hasRow = false;
            std::int32_t row = -1;
            std::array<char, 33> name{};  // ends with a 0
            bool operator==(const Selection&) const = default;
        };
        static constexpr std::size_t kScreens = 8;
        std::array<Selection, kScreens> selections{};
        std::size_t selectionCount = 0;
        bool playerPresent = false;
        std::uint32_t area = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float heading = 0.0f;  // degrees
        // The first kCarried objects of the player's inventory (object list 0).
        static constexpr std::size_t kCarried = 16;
        std::array<std::int16_t, kCarried> carried{};
        std::size_t carriedCount = 0;
        // The player's money, when the player's record has it.
        bool moneyKnown = false;
        std::int32_t money = 0;
        bool dialogue = false;  // a dialogue runs
        // The dialogue shows a line, a prompt or its answers and takes a key to go on; what
        // it waits on: its text-menu state, its entry and the text it shows. A key can take
        // it from one wait to the next within a step.
        bool dialogueWaits = false;
        std::int32_t dialogueState = 0;
        std::int32_t dialogueEntry = 0;
        std::string dialogueText;
        bool fight = false;     // a fight (shooting mode) runs
        // The fight's outcome so far, for the step it runs or the step it ends in: the
        // player's health gone, and how many of the characters that fought the player are
        // still standing or down.
        bool playerDown = false;
        std::int32_t opponentsStanding = 0;
        std::int32_t opponentsDown = 0;
        // The player's vehicle (the crowd's camera object): its camera state (0 none, 1
        // parked, 2 called, 3 boarded, 4 entered, 5 seated, 6 carrying the player, 7 left),
        // whether the player flies it, and where it is.
        std::int32_t vehicleState = 0;
        bool vehicleFlies = false;
        float vehicleX = 0.0f, vehicleY = 0.0f, vehicleZ = 0.0f;
        std::uint32_t savesWritten = 0;
        std::int32_t lastSavedSlot = -1;
        // The step's input word, with bit 31 for the pause key.
        std::uint32_t input = 0;
        // The keys of that word the game does not see: held when the game flushed its input,
        // they stay hidden until they come up.
        std::uint32_t ignored = 0;
        // The character the game took in this step, 0 for none.
        char typed = 0;
    };
    static constexpr int kSlotCodes = 256;

    using Emit = std::function<void(const std::string&)>;

    bool logInput = false;

    // Writes the lines for what changed since the last observation.
    void observe(const Observation& now, const Emit& emit);

private:
    bool first_ = true;
    Observation last_;
};

}  // namespace velmora::debug
