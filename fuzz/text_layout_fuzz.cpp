/*
 * Lays out arbitrary markup twice with one render state, first drawing and then measuring only. It
 * aborts if the two widths differ or if the measuring pass records calls. It then checks that
 * parseTextSection returns at most 13 bytes more than the text up to its first NUL. The first four
 * bytes set the screen, flags, offsets, font and box; the rest is the text.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/text_layout.h"
#include "tests/game/ui/text_test_fonts.h"

// Whatever the markup, the layout ends, measures what it draws, and writes only inside the
// surface; a section is cut from inside the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::game;
    // Both are static, so they are built once per process and the surface keeps pixels from
    // earlier inputs.
    static FontSet fonts = testing::makeTestFonts({{'J', 20}, {'D', 17}, {'L', 12}});
    static TextSurface surface{320, 240, std::vector<std::uint32_t>(320 * 240, 0)};
    if (size < 4) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    std::vector<TextCall> calls;
    TextLayoutHost host;
    host.fonts = &fonts;
    // The first byte picks a full-size or a small screen (the small-font path).
    host.screen.width = (data[0] & 1) != 0 ? 640 : 320;
    host.screen.height = (data[0] & 1) != 0 ? 480 : 240;
    host.emphasis = data[0] >> 7;
    host.surface = &surface;
    host.calls = &calls;

    TextRenderParams params;
    params.flags = static_cast<std::uint32_t>(data[1]) | (static_cast<std::uint32_t>(data[2]) << 8) |
                   ((data[0] & 2) != 0 ? kTextPlain : 0u);
    // Clears measure-only even if bytes 1 and 2 set it, so the first pass always draws.
    params.flags &= ~static_cast<std::uint32_t>(kTextMeasureOnly);
    params.highlightSection = static_cast<std::int8_t>(data[3]);
    params.highlightFlags = data[3];
    params.xOffset = static_cast<std::int8_t>(data[1]);
    params.yOffset = static_cast<std::int8_t>(data[2]);
    params.fontKey = data[3];

    const int left = data[1] % 200;
    const int top = data[2] % 200;
    TextRenderState state;
    // The box is data[3] wide and 120 high, starting at left and top, each in 0..199.
    const int drawn = configureTextRenderer(state, host, left, top, left + data[3], top + 120, text, &params);
    TextRenderParams measuring = params;
    measuring.flags |= kTextMeasureOnly;
    // The measure pass must add no call to the list the drawing pass filled.
    const std::size_t recorded = calls.size();
    const int measured = configureTextRenderer(state, host, left, top, left + data[3], top + 120, text, &measuring);
    if (measured != drawn || calls.size() != recorded) std::abort();

    // Cut at the first NUL because parseTextSection takes a C string.
    const std::string nulTerminated(text.substr(0, text.find('\0')));
    const std::string section = parseTextSection(static_cast<std::int8_t>(data[3]), nulTerminated.c_str());
    if (section.size() > nulTerminated.size() + 13) std::abort();
    return 0;
}
