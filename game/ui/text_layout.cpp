#include "game/ui/text_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora::game {
namespace {

constexpr std::int32_t kCompareBits = kTextAlignmentBits | kTextVerticalBits;
constexpr std::size_t kInitialCells = 1024;
constexpr std::size_t kCellGrowth = 256;

std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool smallScreen(const TextScreen& screen) { return screen.width < 640 || screen.height < 480; }

// One character of the line under construction. A cell with the run mark starts a run and
// carries the run's colour and font. The font key is kept whole (not as a byte) so that a
// run is drawn with the same font it was measured with whatever key the caller gave.
struct Cell {
    std::uint8_t character = 0;
    std::uint8_t runMark = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::int32_t fontKey = 0;
};

// Everything the markup changes while it is read. A line cut at an earlier space is read
// again from that space, and re-reading its codes must not apply them twice (a second
// toggle of the emphasis, a bracket counted twice, which would light the wrong section and
// never restore the highlight), so the reading state is saved with the break point and
// restored when reading resumes there.
struct Markup {
    TextRenderState state;
    std::int32_t pending = 0;  // flags that take effect when the current line ends
    std::int64_t section = -1;
    bool startRun = true;
    std::int64_t penX = 0;
    std::uint8_t savedRed = 0;
    std::uint8_t savedGreen = 0;
    std::uint8_t savedBlue = 0;
    std::int32_t savedFontKey = 0;
    std::int32_t savedFlags = 0;
    std::int32_t savedEffectCode = 0;
};

// A digit group of a colour or position code: (100 c1 + 10 c2 + c3 - 5328) reduced to a
// byte. Bytes below '0' make the sum negative; taking its low bits keeps the result in
// 0..255 where a signed remainder would go negative.
std::int32_t digitGroup(std::uint8_t c1, std::uint8_t c2, std::uint8_t c3) {
    const std::int32_t sum = 100 * c1 + 10 * c2 + c3 - 5328;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) & 0xFFu);
}

// The formatter's working buffers, kept from one call to the next: a menu or message laid
// out every step would otherwise allocate its line cells every step. Layout runs on the main
// thread and never nests, so one set per thread serves every call.
struct FormatterScratch {
    std::vector<Cell> cells;
    std::string runText;
};

FormatterScratch& formatterScratch() {
    thread_local FormatterScratch scratch;
    return scratch;
}

class Formatter {
public:
    Formatter(TextRenderState& state, const TextLayoutHost& host, std::string_view text, bool measureOnly, bool plain)
        : out_(state), host_(host), fonts_(*host.fonts), text_(text), measureOnly_(measureOnly), plain_(plain) {
        m_.state = state;
        m_.pending = state.flags;
        m_.penX = state.left;
        limit_ = std::int64_t{state.right} - state.left;
        const std::int64_t h = fontHeight();
        if ((state.flags & kTextBottom) != 0) {
            lineTop_ = std::int64_t{state.bottom} - h;
        } else if ((state.flags & kTextMiddle) != 0) {
            lineTop_ = state.top + (std::int64_t{state.bottom} - state.top - h) / 2;
        } else {
            lineTop_ = state.top;
        }
        lowest_ = state.top;
        if (!measureOnly_ && cells_.size() < kInitialCells) {
            cells_.resize(kInitialCells);
        }
    }

    int run() {
        while (!finished_) {
            step();
        }
        out_ = m_.state;
        return clampToInt(lowest_ - m_.state.top);
    }

private:
    std::uint8_t at(std::size_t i) const { return i < text_.size() ? static_cast<std::uint8_t>(text_[i]) : 0; }

    std::int64_t fontHeight() const { return fonts_.find(m_.state.fontKey)->height; }

    void step() {
        const std::uint8_t c = at(pos_);
        if (!plain_) {
            switch (c) {
                case '{':
                    ++pos_;
                    compareFlags();
                    readBraceCode();
                    return;
                case '}':
                    ++pos_;
                    compareFlags();
                    return;
                case '[':
                    ++pos_;
                    openSection();
                    compareFlags();
                    return;
                case ']':
                    ++pos_;
                    closeSection();
                    compareFlags();
                    return;
                default:
                    break;
            }
        }
        drawnCharacter(c);
    }

    void readBraceCode() {
        for (;;) {
            const std::uint8_t letter = at(pos_);
            if (letter == 0) {
                // Markup cut off inside a code ends the whole text; what was read before
                // it is still laid out.
                if (lineOpen_) endLine(cellCount_, false);
                finished_ = true;
                return;
            }
            ++pos_;
            if (letter == '}') {
                compareFlags();
                return;
            }
            codeLetter(letter);
            if (finished_) return;
        }
    }

    void setPendingAlignment(std::int32_t alignment) {
        m_.pending = (m_.pending & ~kTextAlignmentBits) | alignment;
    }
    void setPendingVertical(std::int32_t vertical) { m_.pending = (m_.pending & ~kTextVerticalBits) | vertical; }

    void codeLetter(std::uint8_t letter) {
        TextRenderState& s = m_.state;
        switch (letter) {
            case 'B':
                m_.pending ^= kTextEmphasis;
                m_.startRun = true;
                break;
            case 'C': setPendingAlignment(kTextAlignCentre); break;
            case 'D': setPendingAlignment(kTextAlignRight); break;
            case 'G': setPendingAlignment(kTextAlignLeft); break;
            case 'F':
                setPendingAlignment(kTextAlignF);
                compareFlags();
                break;
            case 'E': {
                const std::uint8_t code = at(pos_);
                if (code != 0) ++pos_;
                s.effectCode = code;
                m_.startRun = true;
                break;
            }
            case 'I': {
                s.red = static_cast<std::uint8_t>(digitGroup(at(pos_), at(pos_ + 1), at(pos_ + 2)));
                s.green = static_cast<std::uint8_t>(digitGroup(at(pos_ + 3), at(pos_ + 4), at(pos_ + 5)));
                s.blue = static_cast<std::uint8_t>(digitGroup(at(pos_ + 6), at(pos_ + 7), at(pos_ + 8)));
                pos_ = std::min(pos_ + 9, text_.size());
                m_.startRun = true;
                break;
            }
            case 'X': {
                const std::int64_t x = digitGroup(at(pos_), at(pos_ + 1), at(pos_ + 2));
                const std::int64_t y = digitGroup(at(pos_ + 3), at(pos_ + 4), at(pos_ + 5));
                pos_ = std::min(pos_ + 6, text_.size());
                m_.penX = std::int64_t{host_.screen.width} * x / 100;
                lineTop_ = std::int64_t{host_.screen.height} * y / 100;
                s.left = std::min(s.left, clampToInt(m_.penX));
                s.top = std::min(s.top, clampToInt(lineTop_));
                compareFlags();
                break;
            }
            case 'H':
                s.top = 0;
                lineTop_ = 0;
                setPendingVertical(kTextTop);
                break;
            case 'L':
                lineTop_ = std::int64_t{s.bottom} - fontHeight();
                setPendingVertical(kTextBottom);
                break;
            case 'M':
                lineTop_ = s.top + (std::int64_t{s.bottom} - s.top - fontHeight()) / 2;
                setPendingVertical(kTextMiddle);
                break;
            case 'f': {
                const std::uint8_t key = at(pos_);
                if (key == 0) break;
                ++pos_;
                if (!smallScreen(host_.screen)) {
                    s.fontKey = key;
                    m_.startRun = true;
                }
                break;
            }
            default:
                compareFlags();
                break;
        }
    }

    void openSection() {
        ++m_.section;
        TextRenderState& s = m_.state;
        if (m_.section != s.highlightSection) return;
        m_.savedRed = s.red;
        m_.savedGreen = s.green;
        m_.savedBlue = s.blue;
        m_.savedFontKey = s.fontKey;
        m_.savedFlags = s.flags;
        m_.savedEffectCode = s.effectCode;
        s.red = s.highlightRed;
        s.green = s.highlightGreen;
        s.blue = s.highlightBlue;
        s.fontKey = s.highlightFontKey;
        s.flags = s.highlightFlags;
        s.effectCode = s.highlightEffectCode;
        // Lighting a section must not by itself end the line it sits in (a highlight
        // without the element's vertical placement would otherwise push the lit section
        // onto a line of its own), so the pending flags follow the switch.
        m_.pending = (m_.pending & ~kCompareBits) | (s.flags & kCompareBits);
        m_.startRun = true;
    }

    void closeSection() {
        TextRenderState& s = m_.state;
        if (m_.section != s.highlightSection) return;
        s.red = m_.savedRed;
        s.green = m_.savedGreen;
        s.blue = m_.savedBlue;
        s.fontKey = m_.savedFontKey;
        // Unless a code inside the section changed them, the pending flags return with
        // the saved ones.
        if ((m_.pending & kCompareBits) == (s.flags & kCompareBits)) {
            m_.pending = (m_.pending & ~kCompareBits) | (m_.savedFlags & kCompareBits);
        }
        s.flags = m_.savedFlags;
        s.effectCode = m_.savedEffectCode;
        m_.startRun = true;
    }

    // Codes change the pending flags; they take effect on an empty line at once and
    // otherwise end the line, which is placed with the flags it was read under.
    void compareFlags() {
        if (((m_.pending ^ m_.state.flags) & kCompareBits) == 0) return;
        if (lineOpen_ && cellCount_ > 0) {
            endLine(cellCount_, false);
        } else {
            m_.state.flags = m_.pending;
        }
    }

    void drawnCharacter(std::uint8_t c) {
        if (!lineOpen_) {
            lineOpen_ = true;
            cellCount_ = 0;
            lineWidth_ = 0;
            hasBreak_ = false;
            m_.startRun = true;
        }
        if (c == '\n') {
            ++pos_;
            endLine(cellCount_, true);
            compareFlags();
            return;
        }
        if (c == '\r') {
            ++pos_;
            compareFlags();
            return;
        }
        lineWidth_ += fonts_.glyphAdvance(c, m_.state.fontKey);
        if (lineWidth_ > limit_) {
            if (hasBreak_) {
                pos_ = breakResume_;
                m_ = breakMarkup_;
                endLine(breakCells_, false);
                return;
            }
            if (c == ' ' || c == 0) {
                endLine(cellCount_, false);
                if (c == 0) {
                    finished_ = true;
                } else {
                    ++pos_;  // the space at the cut is dropped
                }
                return;
            }
            // A word longer than the line stays whole and runs past the box.
            hasBreak_ = false;
        } else if (c == ' ') {
            hasBreak_ = true;
            breakCells_ = cellCount_;
            breakResume_ = pos_ + 1;
            breakMarkup_ = m_;
        } else if (c == 0) {
            endLine(cellCount_, false);
            finished_ = true;
            return;
        }
        appendCell(c);
        ++pos_;
        compareFlags();
    }

    void appendCell(std::uint8_t c) {
        if (!measureOnly_) {
            if (cellCount_ >= cells_.size()) {
                cells_.resize(cellCount_ + kCellGrowth);
            }
            Cell& cell = cells_[cellCount_];
            cell = Cell{};
            cell.character = c;
            if (m_.startRun) {
                cell.runMark = 1;
                const TextRenderState& s = m_.state;
                // Emphasis follows the flags as the codes leave them, so that an emphasised
                // word inside a line is shown at once (inferred, not specified).
                if ((m_.pending & kTextEmphasis) != 0 && host_.emphasis != 0) {
                    cell.red = 255;
                    cell.green = 0;
                    cell.blue = 0;
                } else {
                    cell.red = s.red;
                    cell.green = s.green;
                    cell.blue = s.blue;
                }
                cell.fontKey = s.fontKey;
            }
        }
        m_.startRun = false;
        ++cellCount_;
    }

    void endLine(std::size_t cut, bool newline) {
        if (!measureOnly_) {
            drawLine(cut);
        }
        m_.state.flags = m_.pending;
        if (cut > 0 || newline) {
            lineTop_ += fontHeight() * 120 / 100;
            lowest_ = std::max(lowest_, lineTop_);
        }
        lineOpen_ = false;
        cellCount_ = 0;
        lineWidth_ = 0;
        hasBreak_ = false;
    }

    void drawLine(std::size_t cut) {
        if (cut == 0) return;
        const TextRenderState& s = m_.state;
        std::int64_t width = 0;
        std::int32_t font = cells_[0].fontKey;
        for (std::size_t i = 0; i < cut; ++i) {
            if (cells_[i].runMark != 0) font = cells_[i].fontKey;
            width += fonts_.glyphAdvance(cells_[i].character, font);
        }
        std::int64_t x = 0;
        switch (s.flags & kTextAlignmentBits) {
            case kTextAlignCentre: x = s.left + (std::int64_t{s.right} - s.left - width) / 2; break;
            case kTextAlignRight: x = s.right - width; break;
            default: x = m_.penX - s.xOffset; break;
        }
        const std::int32_t y = clampToInt(lineTop_ - s.yOffset);
        const TextClip clip{s.left, s.top, s.right, s.bottom};
        TextSurface empty;
        TextSurface& surface = host_.surface != nullptr ? *host_.surface : empty;

        std::size_t i = 0;
        while (i < cut) {
            const Cell& head = cells_[i];
            runText_.clear();
            std::size_t j = i;
            do {
                runText_.push_back(static_cast<char>(cells_[j].character));
                ++j;
            } while (j < cut && cells_[j].runMark == 0);
            const std::int32_t runX = clampToInt(x);
            const TextDrawResult drawn = drawTextString(fonts_, host_.screen, surface, runX, y, runText_, head.red,
                                                        head.green, head.blue, head.fontKey, &clip);
            if (host_.calls != nullptr) {
                TextCall call;
                call.layer = s.layer;
                call.rect = render::Ui2dRect{drawn.x0, drawn.y0, drawn.x1, drawn.y1};
                call.kind = drawn.drawn ? 1 : 0;
                call.x = runX;
                call.y = y;
                call.text = runText_;
                call.red = head.red;
                call.green = head.green;
                call.blue = head.blue;
                call.fontKey = head.fontKey;
                call.boxValid = drawn.drawn;
                host_.calls->push_back(std::move(call));
            }
            x = drawn.endX;
            i = j;
        }
    }

    TextRenderState& out_;
    const TextLayoutHost& host_;
    const FontSet& fonts_;
    std::string_view text_;
    bool measureOnly_;
    bool plain_;

    Markup m_;
    std::size_t pos_ = 0;
    bool finished_ = false;
    std::int64_t limit_ = 0;
    std::int64_t lineTop_ = 0;
    std::int64_t lowest_ = 0;

    std::vector<Cell>& cells_ = formatterScratch().cells;
    std::string& runText_ = formatterScratch().runText;
    bool lineOpen_ = false;
    std::size_t cellCount_ = 0;
    std::int64_t lineWidth_ = 0;
    bool hasBreak_ = false;
    std::size_t breakCells_ = 0;
    std::size_t breakResume_ = 0;
    Markup breakMarkup_;
};

}  // namespace

int configureTextRenderer(TextRenderState& state, const TextLayoutHost& host, int left, int top, int right, int bottom,
                          std::string_view text, const TextRenderParams* params) {
    state = TextRenderState{};
    state.left = left;
    state.top = top;
    state.right = right;
    state.bottom = bottom;
    std::uint32_t flags = 0;
    if (params != nullptr) {
        const TextRenderParams& p = *params;
        flags = p.flags;
        if ((flags & kTextColour) != 0) {
            state.red = p.red;
            state.green = p.green;
            state.blue = p.blue;
        }
        if ((flags & kTextAlignLeft) != 0) {
            state.flags = kTextAlignLeft;
        } else if ((flags & kTextAlignRight) != 0) {
            state.flags = kTextAlignRight;
        } else if ((flags & kTextAlignF) != 0) {
            state.flags = kTextAlignF;
        } else if ((flags & kTextAlignCentre) != 0) {
            state.flags = kTextAlignCentre;
        }
        if ((flags & kTextFont) != 0) state.fontKey = p.fontKey;
        if ((flags & kTextOffsets) != 0) {
            state.xOffset = p.xOffset;
            state.yOffset = p.yOffset;
        }
        if ((flags & kTextHighlight) != 0) {
            state.highlightSection = p.highlightSection;
            state.highlightRed = p.highlightRed;
            state.highlightGreen = p.highlightGreen;
            state.highlightBlue = p.highlightBlue;
            state.highlightFontKey = p.highlightFontKey;
            state.highlightEffectCode = static_cast<std::int32_t>(p.highlightEffectCode);
            state.highlightFlags = static_cast<std::int32_t>(p.highlightFlags);
            // A highlight without an alignment is placed like left (the bit is added to
            // what the caller gave; inferred, not specified).
            if ((state.highlightFlags & kTextAlignmentBits) == 0) state.highlightFlags |= kTextAlignLeft;
        }
        if ((flags & kTextTop) != 0) {
            state.flags |= kTextTop;
        } else if ((flags & kTextBottom) != 0) {
            state.flags |= kTextBottom;
        } else if ((flags & kTextMiddle) != 0) {
            state.flags |= kTextMiddle;
        }
        if ((flags & kTextEffect) != 0) state.effectCode = static_cast<std::int32_t>(p.effectCode);
        if ((flags & kTextEmphasis) != 0) state.flags |= kTextEmphasis;
        if ((flags & kTextLayer) != 0) state.layer = p.layer;
    }
    if (smallScreen(host.screen)) {
        state.fontKey = 'L';
        state.highlightFontKey = 'L';
    }
    return formatTextString(state, host, text, (flags & kTextMeasureOnly) != 0, (flags & kTextPlain) != 0);
}

int formatTextString(TextRenderState& state, const TextLayoutHost& host, std::string_view text, bool measureOnly,
                     bool plain) {
    // The text ends at its first NUL.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    if (host.fonts == nullptr || host.fonts->activeEntries().empty() || text.empty()) return 0;
    Formatter formatter(state, host, text, measureOnly, plain);
    return formatter.run();
}

std::string parseTextSection(int index, const char* text) {
    if (text == nullptr) return "{TEXT ERROR !}";
    static constexpr std::string_view kError = "{TEXT ERROR!}";
    const std::size_t length = std::strlen(text);
    std::int64_t depth = 0;
    std::int64_t topLevel = -1;
    bool error = false;
    bool opened = false;
    std::size_t start = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '[') {
            if (depth == 0) {
                ++topLevel;
                if (!opened && topLevel == index) {
                    opened = true;
                    start = i + 1;
                    n = 0;
                }
            } else {
                error = true;
            }
            ++depth;
        } else if (c == ']') {
            --depth;
            if (depth == 0) {
                if (opened) {
                    std::string result = error ? std::string(kError) : std::string();
                    result.append(text + start, n);
                    return result;
                }
            } else {
                error = true;
            }
        } else {
            ++n;
        }
    }
    std::string result(kError);
    result.append(text + start, n);
    return result;
}

}  // namespace velmora::game
