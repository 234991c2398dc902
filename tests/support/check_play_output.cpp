// Checks what a played run left behind, for the CI stages that start the program:
//   check_play_output screenshots <tolerance> <first.bmp> <second.bmp>
//     both pictures read with the engine's BMP reader, have the same size, show something
//     (neither one flat colour nor all black), and agree pixel by pixel: a pixel whose
//     channels differ by more than <tolerance> (0..255) counts as different, and at most one
//     pixel in a thousand may differ (software rasterisers round a few edge pixels apart).
//   check_play_output sound <file>
//     the raw samples SDL's disk audio driver wrote are not silence: more than one 16-bit
//     word in a hundred is not zero and some reach a clearly audible level.
//   check_play_output movie <file.mpg>
//     the engine's movie reader plays the movie to its end: pictures and sound come out.
//   check_play_output radar <shot.bmp>
//     a fight's mech screen drawing the area's radar: inside the radar's rectangle (the
//     mech screen's layout at the picture's size) the wireframe's lines at floor height in
//     their grey and the player's blue marker, a small box in the middle across and in the
//     lower half (the radar looks from behind and above the player); in a band just below
//     the rectangle hardly any of that grey (the lines are cut to it), and no such blue
//     anywhere else.
//   check_play_output lawn <shot.bmp>
//     the yard seen from above its ground: the lawn's green and the lane's grey fill a
//     quarter of the picture's lower half or more, and the sky's blue at
//     least four tenths of the top rows (the yard's tree may stand in the way).
//   check_play_output vehicle <shot.bmp>
//     the yard from behind the flying vehicle: a quarter of the lower half or more is the
//     lane's grey or the lawn, some of it lawn, less than a tenth of the top rows; the
//     vehicle's hull (with any passers) a tenth of the lower half or more.
//   check_play_output text <shot.bmp> <element index> <text>
//     the screenshot (the play driver's 32-bit BMP of the window) shows <text> in the box of
//     the interface element with that index in the compiled-in tables, in the element's
//     font: its glyphs in order, each with the ink box and shape the test kit's pixel font
//     gives it (tests/support/ink_words.h).
//   check_play_output text-in <shot.bmp> <left> <top> <right> <bottom> <font key> <text>
//     the same for text no element lays out (a dialogue's lines): <text> in that box of the
//     640 x 480 grid (right and bottom excluded), in the font of that key (one letter).
//   check_play_output changed <before.bmp> <after.bmp> <left> <top> <right> <bottom>
//     two screenshots of one screen (the play driver's BMPs) differ in the box of the 640 x
//     480 grid (right and bottom excluded): more than half its pixels changed colour, as a
//     lock's parts do when it opens.
//   Pictures are BMPs the engine reads, or the play driver's 32-bit window pictures.
// Exits 0 when the check holds, 1 when it does not, 2 for a bad command line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/mpeg_movie.h"
#include "game/ui/ui_tables.h"
#include "tests/support/ink_words.h"

namespace {

using velmora::formats::Bitmap;

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The bytes of the file `name`; says so when it cannot be read.
std::optional<std::vector<std::uint8_t>> readNamed(const std::string& name) {
    auto bytes = readFile(name);
    if (!bytes) std::fprintf(stderr, "check_play_output: %s: cannot read\n", name.c_str());
    return bytes;
}

// A window's picture as the play driver writes it, from the bytes of the file `name`.
std::optional<velmora::testkit::ink::Picture> windowShotOf(const std::string& name,
                                                           const std::vector<std::uint8_t>& bytes) {
    std::string why;
    auto picture = velmora::testkit::ink::readBmp(bytes, why);
    if (!picture) std::fprintf(stderr, "check_play_output: %s: %s\n", name.c_str(), why.c_str());
    return picture;
}

std::optional<velmora::testkit::ink::Picture> readWindowShot(const std::string& name) {
    const auto bytes = readNamed(name);
    if (!bytes) return std::nullopt;
    return windowShotOf(name, *bytes);
}

std::optional<Bitmap> readPicture(const std::string& name) {
    const auto bytes = readNamed(name);
    if (!bytes) return std::nullopt;
    auto picture = velmora::formats::parseBmp(*bytes);
    if (!picture) {
        std::fprintf(stderr, "check_play_output: %s: %s\n", name.c_str(), picture.error().message.c_str());
        return std::nullopt;
    }
    return std::move(picture.value());
}

std::uint32_t channel(std::uint32_t pixel, int k) { return (pixel >> (8 * k)) & 0xFFu; }

// A picture the engine reads, or a window's picture as the play driver writes it (the
// engine's reader takes only the game's own depths), with its pixels as the engine's reader
// gives them, 0xBBGGRR.
std::optional<Bitmap> readShot(const std::string& name) {
    const auto bytes = readNamed(name);
    if (!bytes) return std::nullopt;
    if (auto picture = velmora::formats::parseBmp(*bytes)) return std::move(picture.value());
    const auto shot = windowShotOf(name, *bytes);
    if (!shot) return std::nullopt;
    Bitmap picture;
    picture.width = shot->width;
    picture.height = shot->height;
    picture.pixels.reserve(shot->pixels.size());
    for (const std::uint32_t p : shot->pixels) {
        picture.pixels.push_back((p >> 16 & 0xFFu) | (p & 0xFF00u) | (p & 0xFFu) << 16);
    }
    return picture;
}

bool showsSomething(const Bitmap& b, const std::string& name) {
    bool varied = false, lit = false;
    for (const std::uint32_t p : b.pixels) {
        if ((p & 0xFFFFFFu) != (b.pixels.front() & 0xFFFFFFu)) varied = true;
        if ((p & 0xFFFFFFu) != 0) lit = true;
    }
    if (b.pixels.empty() || !varied || !lit) {
        std::fprintf(stderr, "check_play_output: %s: empty picture (%s)\n", name.c_str(),
                     b.pixels.empty() ? "no pixels" : (!lit ? "all black" : "one flat colour"));
        return false;
    }
    return true;
}

int checkScreenshots(int tolerance, const std::string& first, const std::string& second) {
    const auto a = readPicture(first);
    const auto b = readPicture(second);
    if (!a || !b) return 1;
    if (a->width != b->width || a->height != b->height) {
        std::fprintf(stderr, "check_play_output: %s is %ux%u, %s is %ux%u\n", first.c_str(), a->width, a->height,
                     second.c_str(), b->width, b->height);
        return 1;
    }
    if (!showsSomething(*a, first) || !showsSomething(*b, second)) return 1;
    std::size_t different = 0;
    for (std::size_t i = 0; i < a->pixels.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const int d = static_cast<int>(channel(a->pixels[i], k)) - static_cast<int>(channel(b->pixels[i], k));
            if (std::abs(d) > tolerance) {
                ++different;
                break;
            }
        }
    }
    const std::size_t allowed = a->pixels.size() / 1000;
    std::printf("check_play_output: %s and %s: %zu of %zu pixels differ by more than %d (at most %zu may)\n",
                first.c_str(), second.c_str(), different, a->pixels.size(), tolerance, allowed);
    return different <= allowed ? 0 : 1;
}

int checkSound(const std::string& name) {
    const auto bytes = readFile(name);
    if (!bytes) {
        std::fprintf(stderr, "check_play_output: %s: cannot read\n", name.c_str());
        return 1;
    }
    const std::size_t words = bytes->size() / 2;
    std::size_t nonZero = 0;
    int peak = 0;
    for (std::size_t i = 0; i < words; ++i) {
        const auto v = static_cast<std::int16_t>((*bytes)[2 * i] | (*bytes)[2 * i + 1] << 8);
        if (v != 0) ++nonZero;
        const int magnitude = v < 0 ? -static_cast<int>(v) : v;
        if (magnitude > peak) peak = magnitude;
    }
    std::printf("check_play_output: %s: %zu bytes, %zu of %zu words not zero, peak %d\n", name.c_str(),
                bytes->size(), nonZero, words, peak);
    return words > 0 && nonZero * 100 > words && peak >= 500 ? 0 : 1;
}

int checkMovie(const std::string& name) {
    auto bytes = readFile(name);
    if (!bytes) {
        std::fprintf(stderr, "check_play_output: %s: cannot read\n", name.c_str());
        return 1;
    }
    auto movie = velmora::formats::MpegMovie::open(std::move(*bytes));
    if (!movie) {
        std::fprintf(stderr, "check_play_output: %s: %s\n", name.c_str(), movie.error().message.c_str());
        return 1;
    }
    velmora::formats::MpegMovie& m = *movie.value();
    std::size_t samples = 0;
    bool lit = false;
    // A tenth of a second at a time, for at most ten minutes of movie.
    for (int step = 0; step < 6000 && !m.ended(); ++step) {
        if (m.advance(0.1)) {
            for (std::size_t i = 0; i < m.rgba().size() && !lit; i += 4) lit = m.rgba()[i] + m.rgba()[i + 1] + m.rgba()[i + 2] > 0;
        }
        samples += m.takeAudio().size();
    }
    std::printf("check_play_output: %s: %u pictures, %zu sound samples, %s\n", name.c_str(), m.framesDecoded(), samples,
                m.ended() ? "ended" : "did not end");
    return m.ended() && m.framesDecoded() > 0 && lit && samples > 0 ? 0 : 1;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The pictures' pixels are 0xBBGGRR.
Rgb rgb(std::uint32_t p) {
    return {static_cast<int>(channel(p, 0)), static_cast<int>(channel(p, 1)), static_cast<int>(channel(p, 2))};
}

// How many pixels of the rectangle [x0, x1) x [y0, y1), cut to the picture, pass `test`.
template <typename Test>
std::size_t countIn(const Bitmap& b, long x0, long y0, long x1, long y1, Test test) {
    std::size_t n = 0;
    for (long y = std::max(y0, 0L); y < std::min(y1, static_cast<long>(b.height)); ++y) {
        for (long x = std::max(x0, 0L); x < std::min(x1, static_cast<long>(b.width)); ++x) {
            n += test(rgb(b.pixels[static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)])) ? 1 : 0;
        }
    }
    return n;
}

// The yard's grass as the window shows it under the yard's light: green well above red
// and blue.
bool lawn(Rgb c) { return c.g > 12 && c.g > c.r && 10 * c.g > 14 * c.b; }

// The lane's grey: no channel far from the others, and not dark.
bool laneGrey(Rgb c) {
    const int high = std::max({c.r, c.g, c.b});
    return high > 24 && high - std::min({c.r, c.g, c.b}) < 24 && !lawn(c);
}

// A figure's pixel as the window shows the crowd's and the vehicle's models: the
// passers' and the machines' yellow to brown (red over green, little blue), the passers'
// purple and the vehicle's cyan.
bool figure(Rgb c) {
    if (std::max({c.r, c.g, c.b}) < 24 || lawn(c)) return false;
    const bool yellow = c.r > c.g && 2 * c.b < c.g;
    const bool purple = c.r > c.g && c.b > c.g;
    const bool cyan = c.g > c.r && 10 * c.b >= 7 * c.g;
    return yellow || purple || cyan;
}

// The radar's grey for a line at floor height: the player's position is its hips, 32 inches
// above the floor, and the radar darkens by 95 levels 3 m below them (128 - 32 / 118.11 * 95).
constexpr int kRadarFloorGrey = 102;

bool radarFloorGrey(Rgb c) {
    const auto near = [](int v) { return std::abs(v - kRadarFloorGrey) <= 12; };
    return near(c.r) && near(c.g) && near(c.b);
}

// The yard's sky: blue above green and well above red.
bool skyBlue(Rgb c) { return c.b > c.g && c.b > c.r + 24; }

bool markerBlue(Rgb c) { return c.b > 200 && c.r < 40 && c.g < 40; }

// How many times a 640 x 480 picture's pixels the picture has.
double scaleOf(const Bitmap& b) { return static_cast<double>(b.width) * b.height / (640.0 * 480.0); }

int checkRadar(const std::string& name) {
    const auto picture = readShot(name);
    if (!picture || !showsSomething(*picture, name)) return 1;
    const Bitmap& b = *picture;
    // The mech screen's radar rectangle at the picture's size.
    const long left = static_cast<long>(b.width) * 456 / 640;
    const long right = left + static_cast<long>(b.width) * 174 / 640;
    const long top = static_cast<long>(b.height) / 60;
    const long bottom = top + static_cast<long>(b.height) * 131 / 480;
    const std::size_t lines = countIn(b, left, top, right, bottom, radarFloorGrey);
    const std::size_t stray = countIn(b, left, bottom + 4, right, bottom + 40, radarFloorGrey);
    // The marker: the blue pixels of the rectangle, a box of 8 x 8 pixels at 640 x 480.
    std::size_t blue = 0;
    long sumX = 0, sumY = 0;
    for (long y = top; y < bottom && y < static_cast<long>(b.height); ++y) {
        for (long x = left; x < right && x < static_cast<long>(b.width); ++x) {
            if (!markerBlue(rgb(b.pixels[static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)]))) continue;
            ++blue;
            sumX += x;
            sumY += y;
        }
    }
    const long markerX = blue > 0 ? sumX / static_cast<long>(blue) : -1;
    const long markerY = blue > 0 ? sumY / static_cast<long>(blue) : -1;
    const std::size_t blueOutside = countIn(b, 0, 0, static_cast<long>(b.width), static_cast<long>(b.height), markerBlue) - blue;
    std::printf("check_play_output: %s: radar (%ld, %ld)-(%ld, %ld): %zu pixels of the floor's grey (%zu below it), "
                "%zu marker pixels about (%ld, %ld), %zu such blue outside\n",
                name.c_str(), left, top, right, bottom, lines, stray, blue, markerX, markerY, blueOutside);
    // The radar's eye sits behind and above the player, so the player's marker stands in the
    // middle across and in the lower half of the rectangle.
    const double scale = scaleOf(b);
    const bool sized = static_cast<double>(blue) >= 40.0 * scale && static_cast<double>(blue) <= 100.0 * scale;
    const bool placed = std::abs(markerX - (left + right) / 2) <= 3 && markerY > (top + bottom) / 2 && markerY < bottom;
    return static_cast<double>(lines) >= 60.0 * scale && stray < 20 && sized && placed && blueOutside == 0 ? 0 : 1;
}

// Shares of the picture's lower half (the ground under the horizon of a level camera) and of
// its top rows (the sky, with perhaps a tree's crown or a passer's head) that pass `test`.
template <typename Test>
std::pair<double, double> belowAndSky(const Bitmap& b, Test test) {
    const long w = static_cast<long>(b.width), h = static_cast<long>(b.height);
    const double half = static_cast<double>(w) * static_cast<double>(h - h / 2);
    const double top = static_cast<double>(w) * static_cast<double>(h / 12);
    return {static_cast<double>(countIn(b, 0, h / 2, w, h, test)) / half,
            static_cast<double>(countIn(b, 0, 0, w, h / 12, test)) / top};
}

int checkLawn(const std::string& name) {
    const auto picture = readShot(name);
    if (!picture || !showsSomething(*picture, name)) return 1;
    const auto [below, lawnAbove] = belowAndSky(*picture, lawn);
    const auto [ground, groundAbove] = belowAndSky(*picture, [](Rgb c) { return lawn(c) || laneGrey(c); });
    const auto [skyBelow, sky] = belowAndSky(*picture, skyBlue);
    std::printf("check_play_output: %s: %.1f %% of the lower half is lawn, %.1f %% lawn or lane; the top rows %.1f %% "
                "sky, %.1f %% lawn\n",
                name.c_str(), 100.0 * below, 100.0 * ground, 100.0 * sky, 100.0 * lawnAbove);
    // Where the vehicle parks, the yard's tree (its trunk and crown as green as the lawn) may
    // stand between the camera and the sky: the sky need only be four tenths of the top rows,
    // which a camera looking down at the ground never shows.
    // Where it parks depends on the machine's pace, and the player may stand on the lane
    // facing along it, the lawn out of view: the ground under the horizon is the lawn or the
    // lane.
    return ground >= 0.25 && sky >= 0.4 ? 0 : 1;
}

int checkVehicle(const std::string& name) {
    const auto picture = readShot(name);
    if (!picture || !showsSomething(*picture, name)) return 1;
    const auto [lawnBelow, lawnSky] = belowAndSky(*picture, lawn);
    const auto [groundBelow, groundSky] = belowAndSky(*picture, [](Rgb c) { return lawn(c) || laneGrey(c); });
    const auto [hullBelow, hullSky] = belowAndSky(*picture, figure);
    std::printf("check_play_output: %s: the lower half %.1f %% lawn, %.1f %% lawn or lane, %.1f %% the hull and "
                "figures; %.1f %% of the top rows lawn or lane\n",
                name.c_str(), 100.0 * lawnBelow, 100.0 * groundBelow, 100.0 * hullBelow, 100.0 * groundSky);
    return lawnBelow >= 0.01 && groundBelow >= 0.25 && groundSky < 0.1 && hullBelow >= 0.1 ? 0 : 1;
}

int checkText(const std::string& name, int element, const std::string& text) {
    const auto picture = readWindowShot(name);
    if (!picture) return 1;
    const velmora::game::ui::ElementDisplay& e = velmora::game::ui::kElementDisplay[static_cast<std::size_t>(element)];
    if (e.fontKey == velmora::game::ui::kNoFont) {
        std::fprintf(stderr, "check_play_output: element %d shows no text\n", element);
        return 1;
    }
    const velmora::testkit::ink::Box box{e.x, e.y, e.x + e.width, e.y + e.height};
    const velmora::testkit::ink::Finding found = velmora::testkit::ink::findText(*picture, box, text, e.fontKey);
    std::printf("check_play_output: %s, element %d: %s\n", name.c_str(), element, found.report.c_str());
    return found.shown ? 0 : 1;
}

int checkTextIn(const std::string& name, const velmora::testkit::ink::Box& box, int fontKey, const std::string& text) {
    const auto picture = readWindowShot(name);
    if (!picture) return 1;
    const velmora::testkit::ink::Finding found = velmora::testkit::ink::findText(*picture, box, text, fontKey);
    std::printf("check_play_output: %s, font %c: %s\n", name.c_str(), static_cast<char>(fontKey), found.report.c_str());
    return found.shown ? 0 : 1;
}

int checkChanged(const std::string& before, const std::string& after, const velmora::testkit::ink::Box& box) {
    const auto a = readWindowShot(before);
    const auto b = readWindowShot(after);
    if (!a || !b) return 1;
    const std::optional<double> share = velmora::testkit::ink::changedShare(*a, *b, box);
    if (!share) {
        std::fprintf(stderr, "check_play_output: %s is %ux%u, %s is %ux%u: not both the 640 x 480 grid scaled alike\n",
                     before.c_str(), a->width, a->height, after.c_str(), b->width, b->height);
        return 1;
    }
    std::printf("check_play_output: %s to %s, box (%d, %d) - (%d, %d): %.1f %% of the pixels changed\n", before.c_str(),
                after.c_str(), box.left, box.top, box.right, box.bottom, 100.0 * *share);
    return *share > 0.5 ? 0 : 1;
}

// Four edges from args[first] on: a box of the 640 x 480 grid, left before right, top
// before bottom.
std::optional<velmora::testkit::ink::Box> gridBox(const std::vector<std::string>& args, std::size_t first) {
    int edges[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& edge = args[first + i];
        char* end = nullptr;
        const long v = std::strtol(edge.c_str(), &end, 10);
        if (end == edge.c_str() || *end != '\0' || v < 0 || v > (i % 2 == 0 ? 640 : 480)) return std::nullopt;
        edges[i] = static_cast<int>(v);
    }
    if (edges[2] <= edges[0] || edges[3] <= edges[1]) return std::nullopt;
    return velmora::testkit::ink::Box{edges[0], edges[1], edges[2], edges[3]};
}

int usage() {
    std::fprintf(stderr,
                 "usage: check_play_output screenshots <tolerance 0..255> <first.bmp> <second.bmp>\n"
                 "       check_play_output sound <raw audio file>\n"
                 "       check_play_output movie <file.mpg>\n"
                 "       check_play_output radar|lawn|vehicle <shot.bmp>\n"

                 "       check_play_output text <shot.bmp> <element index> <text>\n"
                 "       check_play_output text-in <shot.bmp> <left> <top> <right> <bottom> <font key> <text>\n"
                 "       check_play_output changed <before.bmp> <after.bmp> <left> <top> <right> <bottom>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "screenshots") {
            char* end = nullptr;
            const long tolerance = std::strtol(args[1].c_str(), &end, 10);
            if (end == args[1].c_str() || *end != '\0' || tolerance < 0 || tolerance > 255) return usage();
            return checkScreenshots(static_cast<int>(tolerance), args[2], args[3]);
        }
        if (args.size() == 2 && args[0] == "sound") return checkSound(args[1]);
        if (args.size() == 2 && args[0] == "movie") return checkMovie(args[1]);
        if (args.size() == 2 && args[0] == "radar") return checkRadar(args[1]);
        if (args.size() == 2 && args[0] == "lawn") return checkLawn(args[1]);
        if (args.size() == 2 && args[0] == "vehicle") return checkVehicle(args[1]);
        if (args.size() == 4 && args[0] == "text") {
            char* end = nullptr;
            const long element = std::strtol(args[2].c_str(), &end, 10);
            if (end == args[2].c_str() || *end != '\0' || element < 0 || element >= velmora::game::ui::kElementDefCount)
                return usage();
            return checkText(args[1], static_cast<int>(element), args[3]);
        }
        if (args.size() == 7 && args[0] == "changed") {
            const auto box = gridBox(args, 3);
            if (!box) return usage();
            return checkChanged(args[1], args[2], *box);
        }
        if (args.size() == 8 && args[0] == "text-in") {
            const auto box = gridBox(args, 2);
            if (!box || args[6].size() != 1) return usage();
            return checkTextIn(args[1], *box, static_cast<unsigned char>(args[6][0]), args[7]);
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "check_play_output: %s\n", e.what());
        return 1;
    }
}
