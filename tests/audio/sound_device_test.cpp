/*
 * Checks SoundDevice's bookkeeping without rendering: which Pcm formats createBuffer accepts, how
 * buffer handles and voice indices are assigned and reused, and how voices are found, flagged and
 * freed. Handles and voice indices are both taken from the lowest free slot. A voice holds a
 * buffer handle and an owner value, and findVoice must match both.
 */
#include "audio/sound_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace velmora::audio {
namespace {

// Two little-endian 16-bit samples, 0 and 1.
SoundDevice::Pcm mono16() { return {1, 16, 22050, {0, 0, 1, 0}}; }

TEST(SoundDevice, RefusesSoundsItCannotPlay) {
    SoundDevice device;
    // Three channels, 12-bit samples, a zero rate and a null shared pointer are each refused with
    // kNoBuffer.
    EXPECT_EQ(device.createBuffer(SoundDevice::Pcm{3, 16, 22050, {}}), SoundDevice::kNoBuffer);
    EXPECT_EQ(device.createBuffer(SoundDevice::Pcm{1, 12, 22050, {}}), SoundDevice::kNoBuffer);
    EXPECT_EQ(device.createBuffer(SoundDevice::Pcm{2, 8, 0, {}}), SoundDevice::kNoBuffer);
    EXPECT_EQ(device.createBuffer(std::shared_ptr<const SoundDevice::Pcm>()), SoundDevice::kNoBuffer);
    EXPECT_EQ(device.createBuffer(mono16()), 0);
    EXPECT_EQ(device.createBuffer(mono16()), 1);
    EXPECT_TRUE(device.releaseBuffer(0));
    EXPECT_EQ(device.createBuffer(mono16()), 0);  // the lowest free slot again
    EXPECT_FALSE(device.releaseBuffer(200));
}

TEST(SoundDevice, VoicesAreFoundByBufferAndOwnerAndFreedOnce) {
    SoundDevice device;
    const std::uint16_t a = device.createBuffer(mono16());
    const std::uint16_t b = device.createBuffer(mono16());
    SoundDevice::Voice3dParams at{{1, 2, 3}, {}, 78, 1170};
    // A positioned, non-looping voice gets only kStartPending; the unpositioned looping one also
    // gets kNotPositioned and kLoop.
    EXPECT_EQ(device.playSound3D(a, false, at, 0x50003), 0);
    EXPECT_EQ(device.playSound3D(b, true, std::nullopt, 0), 1);
    EXPECT_EQ(device.playSound3D(0xFFFF, false, std::nullopt, 0), -1);

    const SoundDevice::VoiceRecord placed = device.voice(0);
    EXPECT_EQ(placed.params.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(placed.params.maxDistance, 1170.0f);
    EXPECT_EQ(placed.flags, SoundDevice::kStartPending);
    EXPECT_EQ(device.voice(1).flags, SoundDevice::kNotPositioned | SoundDevice::kStartPending | SoundDevice::kLoop);

    EXPECT_EQ(device.findVoice(a, 0x50003), 0);
    // Buffer a with owner 0 is not found, because the owner must match too.
    EXPECT_EQ(device.findVoice(a, 0), -1);
    EXPECT_EQ(device.findVoice(b, 0), 1);
    EXPECT_TRUE(device.freeVoice(0));
    EXPECT_FALSE(device.freeVoice(0));
    // 16 is past the last voice index.
    EXPECT_FALSE(device.freeVoice(16));
    EXPECT_EQ(device.findVoice(a, 0x50003), -1);

    // Releasing a buffer stops the voices that play it.
    EXPECT_TRUE(device.releaseBuffer(b));
    // Voice 0 was already freed, so releasing b leaves no voice active.
    EXPECT_EQ(device.activeVoiceCount(), 0u);
}

TEST(SoundDevice, SixteenVoicesAtMost) {
    SoundDevice device;
    const std::uint16_t a = device.createBuffer(mono16());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(device.playSound3D(a, false, std::nullopt, 0), i);
    EXPECT_EQ(device.playSound3D(a, false, std::nullopt, 0), -1);
    EXPECT_TRUE(device.freeVoice(5));
    // The freed index is handed out before any higher one.
    EXPECT_EQ(device.playSound3D(a, false, std::nullopt, 0), 5);
}

}  // namespace
}  // namespace velmora::audio
