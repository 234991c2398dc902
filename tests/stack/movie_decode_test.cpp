extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Tallies what decodeAll gets out of a file. failure names the step that stopped it and stays
// empty on success.
struct Decoded {
    int videoFrames = 0;
    int width = 0, height = 0;
    int audioSamples = 0;
    int sampleRate = 0;
    std::string failure;
};

Decoded decodeAll(const std::string& path) {
    Decoded out;
    AVFormatContext* fmt = nullptr;
    // Only failure is set here, so every count stays zero.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return {.failure = "open"};
    // Fills in codec parameters for streams whose details appear only in packets, as in an MPEG
    // program stream. Its result is ignored.
    avformat_find_stream_info(fmt, nullptr);
    AVCodecContext* ctx[2] = {nullptr, nullptr};
    // Slot 0 is video and slot 1 is audio. A stream that is missing gives a negative index, so its
    // context stays null and its packets are never decoded.
    int index[2] = {av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                    av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
    for (int k = 0; k < 2; ++k) {
        if (index[k] < 0) continue;
        const AVCodecParameters* par = fmt->streams[index[k]]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        ctx[k] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx[k], par);
        avcodec_open2(ctx[k], codec, nullptr);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Pulls every frame the decoder has ready. Video counts frames and keeps the last size; audio
    // adds up nb_samples, the per-channel sample count, and keeps the rate.
    auto drain = [&](int k) {
        while (avcodec_receive_frame(ctx[k], frame) == 0) {
            if (k == 0) {
                ++out.videoFrames;
                out.width = frame->width;
                out.height = frame->height;
            } else {
                out.audioSamples += frame->nb_samples;
                out.sampleRate = frame->sample_rate;
            }
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        for (int k = 0; k < 2; ++k) {
            // Only a packet from a decoded stream that its decoder accepts is passed on, and it is
            // drained at once.
            if (ctx[k] && pkt->stream_index == index[k] && avcodec_send_packet(ctx[k], pkt) == 0) drain(k);
        }
        // Releases the packet's data so the next read does not leak it.
        av_packet_unref(pkt);
    }
    for (int k = 0; k < 2; ++k) {
        if (!ctx[k]) continue;
        // A null packet puts the decoder into draining mode, so drain collects the frames it held
        // back.
        avcodec_send_packet(ctx[k], nullptr);
        drain(k);
        avcodec_free_context(&ctx[k]);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return out;
}

TEST(MovieDecode, DecodesAnMpeg1ClipWithMp2Sound) {
    testkit::TempDir dir;
    const std::string clip = (dir.path() / "CLIP.MPG").string();
    // Generates 0.4 s of a 64×48 test pattern at 25 fps and a 440 Hz tone at 44100 Hz, encoded as
    // MPEG-1 video with MP2 audio in an MPEG program stream.
    const std::string cmd = std::string(VELMORA_FFMPEG_TOOL) +
                            " -nostdin -loglevel error -f lavfi -i testsrc=size=64x48:rate=25"
                            " -f lavfi -i sine=frequency=440:sample_rate=44100 -t 0.4"
                            " -c:v mpeg1video -c:a mp2 -f mpeg \"" + clip + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    const Decoded d = decodeAll(clip);
    ASSERT_EQ(d.failure, "");
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 48);
    // 0.4 s × 25 fps gives 10 frames; at least 8 leaves room for frames the encoder may drop at
    // the edges.
    EXPECT_GE(d.videoFrames, 8);
    EXPECT_EQ(d.sampleRate, 44100);
    // 0.4 s × 44100 gives 17640 samples, so more than a quarter second (11025) shows the sound was
    // decoded.
    EXPECT_GT(d.audioSamples, 44100 / 4);
}

}  // namespace
}  // namespace velmora
