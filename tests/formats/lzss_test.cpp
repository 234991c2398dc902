#include "formats/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/lzss_encoder.h"
#include "tests/support/lzss_reference.h"

namespace velmora::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct DecodeCase {
    const char* what;
    Bytes input;
    std::size_t outputSize;
    Bytes expected;  // when `error` is empty
    std::string error;
};

TEST(DecompressLzss, DecodesItemsAndReportsEveryFailure) {
    Bytes trailingZeros = {0x41, 0x80, 0x03, 0x00};
    trailingZeros.resize(40, 0);
    const DecodeCase cases[] = {
        {"literal", {0x41, 0x00, 0x42}, 8, {0x41, 0x42}, ""},
        {"run of 3", {0x41, 0x80, 0x04}, 8, {0x41, 0x41, 0x41, 0x41}, ""},
        {"copy of 3 from distance 1", {0x41, 0x80, 0x01, 0x00}, 8, {0x41, 0x41, 0x41, 0x41}, ""},
        {"copy longer than its distance repeats", {0x41, 0x40, 0x42, 0x0D, 0x01}, 16,
         {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42}, ""},
        {"two-byte distance", {0x41, 0x20, 0x42, 0x43, 0x02, 0x00, 0x01}, 16, {0x41, 0x42, 0x43, 0x42, 0x43, 0x42}, ""},
        {"copy that fills the buffer exactly", {0x41, 0x80, 0x05, 0x00}, 5, {0x41, 0x41, 0x41, 0x41, 0x41}, ""},
        {"two bytes give the first byte only", {0x41, 0xFF}, 4, {0x41}, ""},
        {"a flag byte last in the stream ends it", {0x41, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF}, 16,
         {0x41, 1, 2, 3, 4, 5, 6, 7, 8}, ""},
        {"one byte", {0x41}, 4, {}, "LZSS: stream too short"},
        {"no bytes", {}, 4, {}, "LZSS: stream too short"},
        {"no room at all", {0x41, 0x00}, 0, {}, "LZSS: empty output buffer"},
        {"kind 3 with byte 0 is distance 0", {0x41, 0x80, 0x03, 0x00}, 8, {}, "LZSS: reference before start of output"},
        {"distance beyond the output", {0x41, 0x80, 0x01, 0x01}, 8, {}, "LZSS: reference before start of output"},
        {"kind 2 without its bytes", {0x41, 0x80, 0x02}, 8, {}, "LZSS: truncated reference"},
        {"kind 2 with one byte", {0x41, 0x80, 0x02, 0x00}, 8, {}, "LZSS: truncated reference"},
        {"kind 1 without its byte", {0x41, 0x80, 0x01}, 8, {}, "LZSS: truncated reference"},
        {"copy past the buffer", {0x41, 0x80, 0x05, 0x00}, 4, {}, "LZSS: output overflow"},
        {"run past the buffer", {0x41, 0x80, 0x04}, 3, {}, "LZSS: output overflow"},
        {"literal past the buffer", {0x41, 0x00, 0x42}, 1, {}, "LZSS: output overflow"},
        {"bad distance with plenty of input and room", trailingZeros, 4096, {},
         "LZSS: reference before start of output"},
    };
    for (const auto& c : cases) {
        Bytes out(c.outputSize, 0xEE);
        const auto result = decompressLzss(c.input, out);
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << c.what << ": " << result.error().message;
            ASSERT_EQ(result.value(), c.expected.size()) << c.what;
            EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(result.value())), c.expected)
                << c.what;
            for (std::size_t k = result.value(); k < out.size(); ++k) ASSERT_EQ(out[k], 0xEE) << c.what;
        } else {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_EQ(result.error().message, c.error) << c.what;
        }
    }
}

TEST(DecompressLzss, LongDistancesReachBackOverTheWholeOutput) {
    // 304 literals (38 full flag bytes), then copies from distance 256 (kind 3) and 300
    // (kind 2).
    Bytes input = {0};
    Bytes expected = {0};
    for (int i = 1; i <= 304; ++i) {
        if ((i - 1) % 8 == 0) input.push_back(0x00);
        input.push_back(static_cast<std::uint8_t>(i * 7));
        expected.push_back(static_cast<std::uint8_t>(i * 7));
    }
    input.push_back(0xC0);
    input.push_back((4 << 2) | 3);  // 7 bytes from distance 256
    input.push_back(1);
    input.push_back((1 << 2) | 2);  // 4 bytes from distance 300
    input.push_back(0x01);
    input.push_back(0x2B);
    for (int k = 0; k < 7; ++k) expected.push_back(expected[expected.size() - 256]);
    for (int k = 0; k < 4; ++k) expected.push_back(expected[expected.size() - 300]);

    Bytes out(expected.size());
    const auto result = decompressLzss(input, out);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value(), expected.size());
    EXPECT_EQ(out, expected);
}

// Streams from the fixture encoder cover runs, short and long copies in every mix; each
// must come back exactly, into a buffer of the exact size (the checked path right up to
// the end) and into a larger one.
TEST(DecompressLzss, RoundTripsEncodedImages) {
    std::mt19937 rng(12345);
    std::vector<Bytes> images;
    Bytes noise(5000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    images.push_back(noise);
    Bytes stripes(256 * 256);
    for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>((i / 256) % 5 + (i % 17 < 3));
    images.push_back(stripes);
    Bytes tiles(128 * 128);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::size_t x = i % 128, y = i / 128;
        tiles[i] = static_cast<std::uint8_t>(((x / 40) ^ (y / 3)) * 31 + (rng() % 9 == 0 ? rng() % 4 : 0));
    }
    images.push_back(tiles);
    images.push_back(Bytes(70000, 9));
    images.push_back(Bytes{1});

    for (std::size_t n = 0; n < images.size(); ++n) {
        const Bytes& image = images[n];
        const Bytes stream = testkit::compressLzss(image);
        for (std::size_t extra : {std::size_t{0}, std::size_t{1000}}) {
            Bytes out(image.size() + extra);
            const auto result = decompressLzss(stream, out);
            ASSERT_TRUE(result.ok()) << "image " << n << ": " << result.error().message;
            ASSERT_EQ(result.value(), image.size()) << "image " << n;
            EXPECT_TRUE(std::equal(image.begin(), image.end(), out.begin())) << "image " << n;
        }
        if (image.size() > 1) {
            Bytes shortOut(image.size() - 1);
            const auto result = decompressLzss(stream, shortOut);
            ASSERT_FALSE(result.ok()) << "image " << n;
            EXPECT_EQ(result.error().message, "LZSS: output overflow");
        }
    }
}

// Writes a stream item by item, with its flag bytes.
class StreamWriter {
public:
    explicit StreamWriter(std::uint8_t first) { bytes_.push_back(first); }

    void literal(std::uint8_t value) { item(false, {value}); }
    void literals(std::mt19937& rng, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) literal(static_cast<std::uint8_t>(rng()));
    }
    // A token with its extra bytes as they stand in the stream.
    void token(unsigned kind, unsigned lengthField, unsigned extra) {
        const auto t = static_cast<std::uint8_t>(lengthField << 2 | kind);
        switch (kind) {
            case 0:
                item(true, {t});
                break;
            case 2:
                item(true, {t, static_cast<std::uint8_t>(extra >> 8), static_cast<std::uint8_t>(extra)});
                break;
            default:
                item(true, {t, static_cast<std::uint8_t>(extra)});
                break;
        }
    }
    // A copy from `distance` back in the kind that can say it.
    void copy(unsigned kind, unsigned lengthField, unsigned distance) {
        token(kind, lengthField, kind == 3 ? distance / 256 : distance - 1);
    }
    const Bytes& bytes() const { return bytes_; }

private:
    void item(bool isToken, std::initializer_list<std::uint8_t> content) {
        if (items_ == 8) {
            flagAt_ = bytes_.size();
            bytes_.push_back(0);
            items_ = 0;
        }
        if (isToken) bytes_[flagAt_] |= static_cast<std::uint8_t>(0x80 >> items_);
        bytes_.insert(bytes_.end(), content);
        ++items_;
    }

    Bytes bytes_;
    std::size_t flagAt_ = 0;
    int items_ = 8;
};

// Decodes into a buffer of `room` bytes followed by untouched ones and compares everything
// with the plain decoder: the error text, or the count and the bytes, and on success that
// no byte past the count was written.
::testing::AssertionResult agreesWithReference(const Bytes& stream, std::size_t room) {
    constexpr std::uint8_t kUntouched = 0xA5;
    constexpr std::size_t kMargin = 64;
    Bytes buffer(room + kMargin, kUntouched);
    const auto result = decompressLzss(stream, std::span<std::uint8_t>(buffer.data(), room));
    const testkit::LzssReference expected = testkit::decompressLzssReference(stream, room);
    if (!expected.error.empty()) {
        if (result.ok()) return ::testing::AssertionFailure() << "decoded, the plain decoder says " << expected.error;
        if (result.error().message != expected.error)
            return ::testing::AssertionFailure() << result.error().message << " instead of " << expected.error;
    } else {
        if (!result.ok()) return ::testing::AssertionFailure() << result.error().message;
        if (result.value() != expected.out.size())
            return ::testing::AssertionFailure() << result.value() << " bytes instead of " << expected.out.size();
        const auto mismatch = std::mismatch(expected.out.begin(), expected.out.end(), buffer.begin());
        if (mismatch.first != expected.out.end())
            return ::testing::AssertionFailure() << "byte " << (mismatch.first - expected.out.begin()) << " differs";
        for (std::size_t k = result.value(); k < room; ++k) {
            if (buffer[k] != kUntouched) return ::testing::AssertionFailure() << "byte " << k << " past the end written";
        }
    }
    for (std::size_t k = room; k < buffer.size(); ++k) {
        if (buffer[k] != kUntouched) return ::testing::AssertionFailure() << "byte " << k << " past the buffer written";
    }
    return ::testing::AssertionSuccess();
}

// The unchecked path's wide stores run past the item that makes them and must never
// outlive the stream. These streams end in items that give as little output per input byte
// as items can (literals, and three-byte copies with two distance bytes), at every place
// of a flag byte after every number of groups, some with a run or copy among the copies
// whose stores reach furthest past it; the bytes past their end stay untouched.
TEST(DecompressLzss, StoresPastAnItemNeverOutliveTheStream) {
    enum class Mix { LiteralsAndCopies, CopiesOnly, LongRuns, LongCopies };
    std::mt19937 rng(99);
    for (Mix mix : {Mix::LiteralsAndCopies, Mix::CopiesOnly, Mix::LongRuns, Mix::LongCopies}) {
        const bool withLongItem = mix == Mix::LongRuns || mix == Mix::LongCopies;
        for (std::size_t c = 0; c < 8 * 60; ++c) {
            // With a long item: it goes at every place in its flag byte, with every number
            // of items after it.
            const std::size_t longAt = 40 + c % 8;
            const std::size_t items = withLongItem ? longAt + 1 + c / 8 : 8 + c;
            StreamWriter w(static_cast<std::uint8_t>(rng()));
            w.literals(rng, 99);
            std::size_t produced = 100;
            for (std::size_t i = 0; i < items; ++i) {
                // An item of 33 bytes, whose last blocks reach furthest past it.
                const bool longItem = i == longAt;
                if (mix == Mix::LongRuns && longItem) {
                    w.token(0, 31, 0);
                    produced += 33;
                } else if (mix == Mix::LongCopies && longItem) {
                    w.copy(1, 30, 16 + static_cast<unsigned>(items % 3) * 40);
                    produced += 33;
                } else if (mix != Mix::LiteralsAndCopies || i % 8 == 7) {
                    w.copy(2, 0, 40);
                    produced += 3;
                } else {
                    w.literal(static_cast<std::uint8_t>(rng()));
                    produced += 1;
                }
            }
            for (std::size_t room : {produced, produced + 40, produced + 600}) {
                ASSERT_TRUE(agreesWithReference(w.bytes(), room))
                    << "mix " << static_cast<int>(mix) << ", " << items << " items, room " << room;
            }
        }
    }
}

// Every kind, lengths around the block sizes and a spread of distances, each token at a different place in its
// flag byte: once with plenty of input and room after it and once as the stream's last
// item, after a short history (where far distances are errors) and a long one.
TEST(DecompressLzss, EveryTokenAgreesWithThePlainDecoder) {
    struct Reach {
        unsigned kind;
        std::vector<unsigned> distances;
    };
    std::vector<unsigned> near;
    for (unsigned d = 1; d <= 40; ++d) near.push_back(d);
    std::vector<unsigned> oneByte = near, twoBytes = near;
    for (unsigned d : {47u, 63u, 64u, 65u, 100u, 255u, 256u}) oneByte.push_back(d);
    for (unsigned d : {64u, 257u, 300u, 512u, 700u, 1000u, 1001u}) twoBytes.push_back(d);
    const Reach reaches[] = {{0, {1}}, {1, oneByte}, {2, twoBytes}, {3, {0, 256, 512, 1024}}};

    // Lengths on both sides of 8, 16, 32 and 48 for copies (field + 3) and runs (field + 2),
    // and the longest.
    const unsigned kLengthFields[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 28, 29, 30, 31, 44, 45, 46, 47, 61, 62, 63};
    std::mt19937 rng(7);
    std::size_t streams = 0;
    for (std::size_t history : {std::size_t{30}, std::size_t{1000}}) {
        for (const Reach& reach : reaches) {
            for (unsigned distance : reach.distances) {
                for (unsigned lengthField : kLengthFields) {
                    for (std::size_t after : {std::size_t{0}, std::size_t{700}}) {
                        StreamWriter w(static_cast<std::uint8_t>(rng()));
                        w.literals(rng, history - 1 + (lengthField + distance) % 8);
                        w.copy(reach.kind, lengthField, distance);
                        w.literals(rng, after);
                        // A stream that fails gets room for everything it could give.
                        const testkit::LzssReference whole = testkit::decompressLzssReference(w.bytes(), 1 << 20);
                        const std::size_t produced = whole.error.empty() ? whole.out.size() : 66 * w.bytes().size();
                        const std::size_t rooms[] = {produced, produced + 1, std::max<std::size_t>(produced, 2) - 1};
                        for (std::size_t room : rooms) {
                            ASSERT_TRUE(agreesWithReference(w.bytes(), room))
                                << "kind " << reach.kind << ", distance " << distance << ", length field "
                                << lengthField << ", history " << history << ", then " << after << " literals, room "
                                << room;
                        }
                        ++streams;
                    }
                }
            }
        }
    }
    EXPECT_GT(streams, 7000u);
}

// Streams of random items: copies from random distances, runs, literals, and the longest
// tokens back to back; then the same streams cut short, given too little room, or with
// random bytes in place of their tail.
TEST(DecompressLzss, RandomAndBrokenStreamsAgreeWithThePlainDecoder) {
    std::mt19937 rng(2024);
    for (int n = 0; n < 400; ++n) {
        StreamWriter w(static_cast<std::uint8_t>(rng()));
        const int style = n % 4;  // 0 mixed, 1 longest tokens only, 2 short distances, 3 mostly literals
        std::size_t produced = 1;
        const std::size_t items = 20 + rng() % 600;
        for (std::size_t i = 0; i < items; ++i) {
            const unsigned pick = rng() % 8;
            if ((style == 3 && pick < 6) || (style == 0 && pick < 2)) {
                w.literal(static_cast<std::uint8_t>(rng()));
                produced += 1;
                continue;
            }
            const unsigned lengthField = style == 1 ? 63 : rng() % 64;
            unsigned kind = rng() % 4;
            std::size_t reach = style == 2 ? std::min<std::size_t>(produced, 20) : produced;
            unsigned distance = 1 + static_cast<unsigned>(rng() % reach);
            if (kind == 1 && distance > 256) kind = 2;
            if (kind == 2 && distance > 65536) distance = 65536;
            if (kind == 3) {
                if (produced < 256) {
                    kind = 0;
                } else {
                    distance = 256 * std::min<unsigned>(255, 1 + static_cast<unsigned>(rng() % (produced / 256)));
                }
            }
            if (kind == 0) {
                w.token(0, lengthField, 0);
                produced += lengthField + 2;
            } else {
                w.copy(kind, lengthField, distance);
                produced += lengthField + 3;
            }
        }
        const Bytes& stream = w.bytes();
        for (std::size_t room : {produced, produced + 7, produced - 1, produced / 2, std::size_t{1}}) {
            ASSERT_TRUE(agreesWithReference(stream, room)) << "stream " << n << ", room " << room;
        }
        for (int cut = 0; cut < 8; ++cut) {
            const std::size_t size = 2 + rng() % (stream.size() - 1);
            const Bytes shorter(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
            ASSERT_TRUE(agreesWithReference(shorter, produced)) << "stream " << n << " cut to " << size;
        }
        Bytes scrambled = stream;
        for (std::size_t k = scrambled.size() / 2; k < scrambled.size(); ++k) scrambled[k] = static_cast<std::uint8_t>(rng());
        for (std::size_t room : {produced, std::size_t{70000}}) {
            ASSERT_TRUE(agreesWithReference(scrambled, room)) << "stream " << n << " with random bytes, room " << room;
        }
    }
    // Random bytes from the start, behind a literal-only opening long enough for the
    // unchecked path.
    for (int n = 0; n < 300; ++n) {
        Bytes stream(2 + rng() % 3000);
        for (auto& b : stream) b = static_cast<std::uint8_t>(rng());
        const std::size_t opening = n % 2 == 0 ? 0 : std::min<std::size_t>(stream.size(), 300);
        for (std::size_t k = 1; k < opening; k += 9) stream[k] = 0;
        for (std::size_t room : {std::size_t{4096}, std::size_t{70000}, stream.size()}) {
            ASSERT_TRUE(agreesWithReference(stream, room)) << "random stream " << n << ", room " << room;
        }
    }
}

}  // namespace
}  // namespace velmora::formats
