#include <array>
#include <string>
#include <string_view>

#include "tests/support/synthetic_parts.h"

// The options screen's texts ("IAM/Options"): the labels and captions of the option
// records, read as the first [ ] section of their line, and the save question's three
// lines, read whole. Every line has a name of its own, also the few that no page shows,
// so that no page of the options screen reads as a placeholder.

namespace velmora::testkit::synthetic_parts {

namespace {

// Line n of the file, one a row.
constexpr std::array<std::string_view, 87> kLines = {
    "[Display]",              // 0: display page entry
    "[Screen size]",          // 1: display mode list
    "[View distance]",        // 2
    "[200 m]",                // 3
    "[150 m]",                // 4
    "[100 m]",                // 5
    "[50 m]",                 // 6
    "[25 m]",                 // 7
    "[Decor detail]",         // 8: display switch
    "[Shadows]",              // 9: display switch
    "[Crowd]",                // 10: the passers' density
    "[Very dense]",           // 11
    "[Dense]",                // 12
    "[Normal]",               // 13
    "[Sparse]",               // 14
    "[Very sparse]",          // 15
    "[Sound]",                // 16: sound page entry
    "[Voices]",               // 17
    "[Music]",                // 18
    "[Effects]",              // 19
    "[3D sound]",             // 20
    "[Game]",                 // 21: game page entry
    "[Duel style]",           // 22
    "[Arcade]",               // 23
    "[Classic]",              // 24
    "[Hints]",                // 25: on no page
    "[Duel difficulty]",      // 26
    "[Shooting difficulty]",  // 27
    "[Controls]",             // 28: controls page entry
    "[Turn speed]",           // 29
    "[Mouse speed]",          // 30
    "[Invert mouse]",         // 31
    "[Vibration]",            // 32
    "[Options]",              // 33: on no page
    "[Keys]",                 // 34: unused
    "[On foot]",              // 35: the walking keys
    "[Up]",                   // 36
    "[Down]",                 // 37
    "[Left]",                 // 38
    "[Right]",                // 39
    "[Turn left]",            // 40
    "[Turn right]",           // 41
    "[Fire / use]",           // 42
    "[Cancel]",               // 43
    "[Look]",                 // 44
    "[Run]",                  // 45
    "[Inventory]",            // 46
    "[Flying]",               // 47: the vehicle's keys
    "[Get out]",              // 48
    "[Boost]",                // 49
    "[Fighting]",             // 50: the fight's keys
    "[Dodge]",                // 51
    "[Jump]",                 // 52
    "[Crouch]",               // 53
    "[Change weapon]",        // 54
    "[Duel]",                 // 55: the duel's keys
    "[Strike]",               // 56
    "[Kick]",                 // 57
    "[Guard]",                // 58
    "[Sidestep]",             // 59
    "[Simple]",               // 60
    "[Detailed]",             // 61
    "[Off]",                  // 62
    "[On]",                   // 63
    "[Easy]",                 // 64
    "[Normal]",               // 65
    "[Hard]",                 // 66
    "[Graphics card]",        // 67
    "[Default card]",         // 68
    "[Mouse and turning]",    // 69: controls sub-page entry
    "[Joypad options]",       // 70: controls sub-page title
    "[Detail]",               // 71: unused
    "[Texture quality]",      // 72
    "[Low]",                  // 73
    "[Medium]",               // 74
    "[High]",                 // 75
    "[Press a key]",          // 76: unused
    "[Keyboard]",             // 77
    "[Joypad]",               // 78
    "[Action]",               // 79
    "[Back]",                 // 80
    "[Restore defaults]",     // 81
    "[Aim up]",               // 82
    "[Aim down]",             // 83
    "Save the changes?",      // 84: the save question
    "Save",                   // 85
    "Discard",                // 86
};

}  // namespace

void addOptionsFiles(Files& files) {
    std::vector<std::uint8_t> bytes;
    for (const std::string_view line : kLines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
    }
    files["IAM/Options"] = std::move(bytes);
}

}  // namespace velmora::testkit::synthetic_parts
