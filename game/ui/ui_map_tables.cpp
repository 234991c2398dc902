#include "game/ui/ui_tables.h"

// The sneak screen's map view: the four districts, each with the world rectangle that its
// map picture covers, and the named places it marks.

namespace velmora::game::ui {

// x origin, z origin, x extent, z extent in world units; a negative extent turns the axis.
const Table<MapZone, kMapZoneCount> kMapZones{{
    {0, "ANEKBAH", -5850.3936f, 4940.9448f, 26062.992f, -19421.26f},
    {1, "QALISAR", 8051.1812f, -1248.0315f, 19488.189f, -15299.213f},
    {2, "JAUNPUR", 3551.1812f, 16799.213f, 20118.109f, -15122.047f},
    {3, "LAHOREH", 2000.0f, 29299.213f, 17248.031f, -12791.339f},
}};

// Three places in five languages (row div 3: English, French, German, Italian, Spanish).
// Names are Windows-1252 bytes, as the markers of the game data spell them.
const Table<MapPlace, kMapPlaceCount> kMapPlaces{{
    {"Bookstore Sector 9", 14842.52f, 22.834646f, 13582.677f},
    {"Hide Out 8250 Kon. St", 11811.023f, -94.488190f, 12834.646f},
    {"Garden - 572 Iliam Rd", 17637.795f, -275.59055f, 7322.8345f},
    {"Librairie secteur 9", 14842.52f, 22.834646f, 13582.677f},
    {"Cache 8250 Konera St.", 11811.023f, -94.488190f, 12834.646f},
    {"Jardin - 572 Iliam Rd", 17637.795f, -275.59055f, 7322.8345f},
    {"Buchgesch\xE4" "ft Sektor 9", 14842.52f, 22.834646f, 13582.677f},
    {"Versteck Kon. St 8250", 11811.023f, -94.488190f, 12834.646f},
    {"Garten - Iliam Rd 572", 17637.795f, -275.59055f, 7322.8345f},
    {"Libreria zona 9", 14842.52f, 22.834646f, 13582.677f},
    {"Covo, Konera St 8250", 11811.023f, -94.488190f, 12834.646f},
    {"Giardino, Iliam Rd 572", 17637.795f, -275.59055f, 7322.8345f},
    {"Libreria sector 9", 14842.52f, 22.834646f, 13582.677f},
    {"Calle Konera, 8250", 11811.023f, -94.488190f, 12834.646f},
    {"Jard\xED" "n - C/Iliam, 572", 17637.795f, -275.59055f, 7322.8345f},
}};

}  // namespace velmora::game::ui
