/*
 * Presents FFmpeg's demuxer and decoders through the PlmDecoder interface, reading the movie from
 * a caller-owned memory span through a custom AVIOContext whose read and seek callbacks move one
 * position within that span. open builds the I/O and forces the MPEG program stream demuxer. It
 * takes the first MPEG-1 video stream and every MP2 audio stream, and opens decoders for the video
 * and for the selected audio stream. decode moves a clock forward and pulls frames from each
 * wanted decoder through receive, which drains per-stream packet queues and demuxes more on
 * demand, so packets read for one stream wait in that stream's queue. Video frames reach the
 * callback as a PlmFrame that points back to the decoder for toRgba, and audio frames are folded
 * into stereo floats in a reused buffer.
 */
#include "formats/plm_adapter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

namespace velmora::formats {
namespace {

// Size of the buffer allocated in open and owned by the AVIOContext from then on; close releases
// it through io->buffer.
constexpr int kIoBufferSize = 32 * 1024;
// MPEG-1's sequence header holds 12-bit sizes; anything larger comes from MPEG-2's
// extension or from damage, and would ask for pictures of a gigabyte.
constexpr int kMaxPictureSide = 4095;
// What the start of a movie is searched for its streams before any probe asks for more.
constexpr std::int64_t kOpenProbeSize = 64 * 1024;

// Owns packets moved out of the demuxer's shared packet until their decoder asks for them; each
// entry is its own AVPacket, freed on clear or destruction.
struct PacketQueue {
    std::deque<AVPacket*> packets;
    ~PacketQueue() { clear(); }
    void clear() {
        for (AVPacket* p : packets) av_packet_free(&p);
        packets.clear();
    }
};

// Calling this on a null pointer does nothing, so close and openAudio call it unconditionally.
void freeCodec(AVCodecContext*& ctx) {
    if (ctx) avcodec_free_context(&ctx);
    ctx = nullptr;
}

// Prefers the named decoder and falls back to whatever FFmpeg registers for the stream's codec id
// when that name is unknown or belongs to another codec. Null on any failure; callers then treat
// the stream as undecodable, because wantsVideo and wantsAudio require a decoder.
AVCodecContext* openDecoder(const AVStream* stream, const char* preferredName) {
    const AVCodec* codec = preferredName ? avcodec_find_decoder_by_name(preferredName) : nullptr;
    if (!codec || codec->id != stream->codecpar->codec_id) codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    // One thread and bit-exact output: the same movie decodes to the same pictures everywhere.
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    // A later sequence header (or an MPEG-2 extension in a damaged stream) cannot make
    // the decoder allocate pictures beyond MPEG-1's largest.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        // 4095 × 4095 = 16,769,025 pixels, so a 4096 × 4096 picture (16,777,216) is refused by the
        // decoder.
        ctx->max_pixels = static_cast<std::int64_t>(kMaxPictureSide) * kMaxPictureSide;
    }
    // The probed parameters are copied before opening so the decoder starts with the stream's size
    // and format; a failure at either step frees the half-built context.
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// For example 30000/1001 gives about 29.97, while an unknown 0/0 gives 0, which leaves frameRate
// unset and wantsVideo false.
double rationalValue(AVRational r) {
    if (r.num <= 0 || r.den <= 0) return 0.0;
    return static_cast<double>(r.num) / static_cast<double>(r.den);
}

// One sample of channel `ch` of sample `i` as a float, for the formats MP2 decoders give.
bool readSample(const AVFrame* f, int channels, int i, int ch, float& out) {
    // Planar formats keep each channel in its own plane indexed by sample; packed ones interleave,
    // so in stereo sample 3 of channel 1 is element 3 × 2 + 1 = 7 of plane 0.
    const auto fmt = static_cast<AVSampleFormat>(f->format);
    const bool planar = av_sample_fmt_is_planar(fmt) != 0;
    const int plane = planar ? ch : 0;
    const int index = planar ? i : i * channels + ch;
    const std::uint8_t* base = f->extended_data[plane];
    // Planar variants map to their packed form, so one case reads both FLTP and FLT.
    switch (av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_FLT: {
            float v;
            // memcpy makes no assumption about the plane's alignment.
            std::memcpy(&v, base + 4 * static_cast<std::size_t>(index), 4);
            out = v;
            return true;
        }
        case AV_SAMPLE_FMT_S16: {
            std::int16_t v;
            std::memcpy(&v, base + 2 * static_cast<std::size_t>(index), 2);
            // -32768 maps to -1.0 and 32767 to just below 1.0.
            out = static_cast<float>(v) / 32768.0f;
            return true;
        }
        case AV_SAMPLE_FMT_S32: {
            std::int32_t v;
            std::memcpy(&v, base + 4 * static_cast<std::size_t>(index), 4);
            // The division is done in double because a 32-bit integer does not fit a float
            // exactly; dividing by 2^31 maps the range onto [-1, 1).
            out = static_cast<float>(static_cast<double>(v) / 2147483648.0);
            return true;
        }
        // decodeAudio stops filling on false, leaving the rest of the block silent.
        default:
            return false;
    }
}

}  // namespace

// Holds every FFmpeg object and the playback clock. close releases all of them and resets the
// clock, and open runs close first. memory, owner, the callbacks, audioEnabled and audioIndex are
// left alone by close, so they survive a probe.
struct PlmDecoder::Impl {
    std::span<const std::uint8_t> memory;
    // Read cursor shared by readPacket and seekPacket; both keep it between 0 and memory.size().
    std::int64_t position = 0;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;

    // Index into format->streams, or -1 without a usable MPEG-1 video stream.
    int videoStream = -1;
    // Format stream indices of the usable MP2 streams; audioIndex selects among these, not among
    // the format's streams.
    std::vector<int> audioStreams;
    int audioIndex = 0;
    bool audioEnabled = true;
    double frameRate = 0.0;

    PacketQueue videoQueue;
    PacketQueue audioQueue;
    // Set once av_read_frame fails; receive then stops reading and flushes.
    bool demuxEnded = false;
    // Each decoder gets the end-of-stream null packet only once.
    bool videoFlushed = false;
    bool audioFlushed = false;

    // Advanced by decode; each stream's own position is its count divided by its rate.
    double time = 0.0;
    std::uint64_t videoFramesDecoded = 0;
    std::uint64_t audioSamplesDecoded = 0;
    bool ended = false;
    // Reused for every audio block; PlmSamples points into it, so the pointer lasts only until the
    // next block.
    std::vector<float> interleaved;

    VideoCallback onVideo;
    AudioCallback onAudio;

    ~Impl() { close(); }

    // With 100 bytes left and a request of 32768, it copies 100, and the next call returns
    // AVERROR_EOF.
    static int readPacket(void* opaque, std::uint8_t* buf, int size) {
        auto* self = static_cast<Impl*>(opaque);
        const auto total = static_cast<std::int64_t>(self->memory.size());
        if (self->position >= total || size <= 0) return AVERROR_EOF;
        const std::int64_t n = std::min<std::int64_t>(size, total - self->position);
        std::memcpy(buf, self->memory.data() + self->position, static_cast<std::size_t>(n));
        self->position += n;
        return static_cast<int>(n);
    }

    static std::int64_t seekPacket(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<Impl*>(opaque);
        const auto total = static_cast<std::int64_t>(self->memory.size());
        // AVSEEK_SIZE asks only for the length and leaves the position alone.
        if (whence & AVSEEK_SIZE) return total;
        std::int64_t base = 0;
        // AVSEEK_FORCE is masked off because it changes nothing for memory.
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = self->position; break;
            case SEEK_END: base = total; break;
            default: return AVERROR(EINVAL);
        }
        // Checked before adding so nothing overflows: a positive offset past the end, or a
        // negative one before byte 0, is refused. For example SEEK_CUR at 10 with offset -11 fails
        // because -11 < -10.
        if ((offset > 0 && base > total - offset) || offset < -base) return AVERROR(EINVAL);
        const std::int64_t target = base + offset;
        // target == total is accepted, so a seek to the end succeeds and the next read returns
        // EOF.
        if (target > total) return AVERROR(EINVAL);
        self->position = target;
        return target;
    }

    // The format context is closed before the I/O context it refers to through pb; with
    // AVFMT_FLAG_CUSTOM_IO it leaves pb alone. The buffer is freed separately from the AVIOContext
    // itself.
    void close() {
        videoQueue.clear();
        audioQueue.clear();
        freeCodec(video);
        freeCodec(audio);
        if (sws) sws_freeContext(sws);
        sws = nullptr;
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (packet) av_packet_free(&packet);
        if (videoFrame) av_frame_free(&videoFrame);
        if (audioFrame) av_frame_free(&audioFrame);
        videoStream = -1;
        audioStreams.clear();
        frameRate = 0.0;
        demuxEnded = videoFlushed = audioFlushed = ended = false;
        time = 0.0;
        videoFramesDecoded = audioSamplesDecoded = 0;
    }

    // (Re)opens the movie from its first byte, looking for streams in the first
    // `probeSize` bytes.
    bool open(std::int64_t probeSize) {
        // A reopen from probe starts with no queued packets, decoders or clock, and reads again
        // from byte 0.
        close();
        position = 0;
        packet = av_packet_alloc();
        videoFrame = av_frame_alloc();
        audioFrame = av_frame_alloc();
        // On failure here the partial objects stay until the next close or destruction; open only
        // reports false.
        if (!packet || !videoFrame || !audioFrame) return false;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
        if (!buffer) return false;
        // Read-only, with no write callback; this is handed back to readPacket and seekPacket as
        // their opaque pointer.
        io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &Impl::readPacket, nullptr, &Impl::seekPacket);
        if (!io) {
            // Until avio_alloc_context succeeds, the buffer belongs to this code, so it is freed
            // here; after that, close frees it through io.
            av_free(buffer);
            return false;
        }
        format = avformat_alloc_context();
        if (!format) return false;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Bounds how far FFmpeg reads while looking for the movie's streams.
        format->probesize = probeSize;
        // Only the MPEG program stream reader: the movie's bytes never pick another format
        // (some of which would open further files or addresses).
        const AVInputFormat* mpeg = av_find_input_format("mpeg");
        if (!mpeg || avformat_open_input(&format, nullptr, mpeg, nullptr) < 0) {
            // avformat_open_input frees a caller-supplied context when it fails, so the pointer is
            // only dropped here.
            format = nullptr;  // freed by avformat_open_input
            return false;
        }
        // Its result is ignored: streams it could not describe are sorted out by the codec and
        // parameter checks below.
        avformat_find_stream_info(format, nullptr);

        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* par = format->streams[i]->codecpar;
            // Only the first MPEG-1 video stream counts; MPEG-2 video leaves videoStream at -1, so
            // hasHeaders is false.
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoStream < 0 && par->codec_id == AV_CODEC_ID_MPEG1VIDEO) {
                videoStream = static_cast<int>(i);
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_MP2 &&
                       par->sample_rate > 0 && par->ch_layout.nb_channels > 0) {
                // A sound stream counts once its first frame header has been seen.
                audioStreams.push_back(static_cast<int>(i));
            }
        }
        if (videoStream >= 0) {
            const AVStream* st = format->streams[videoStream];
            video = openDecoder(st, "mpeg1video");
            // If both rates are unknown, frameRate stays 0 and wantsVideo stays false, so
            // videoTime is never used with it.
            frameRate = rationalValue(st->r_frame_rate);
            if (frameRate <= 0.0) frameRate = rationalValue(st->avg_frame_rate);
        }
        // A stream chosen by setAudioStream is kept across a reopen while it still exists; for
        // example index 2 with only one stream found falls back to 0.
        if (audioIndex < 0 || audioIndex >= static_cast<int>(audioStreams.size())) audioIndex = 0;
        openAudio();
        return true;
    }

    // Packets queued for the previous stream are dropped, and the flush flag is reset so the new
    // decoder receives its own end-of-stream.
    void openAudio() {
        freeCodec(audio);
        audioQueue.clear();
        audioFlushed = false;
        if (selectedAudioStream() >= 0) audio = openDecoder(format->streams[selectedAudioStream()], "mp2float");
    }

    // -1 with no MP2 stream; demuxOne compares packet indices with it, and -1 matches none.
    int selectedAudioStream() const {
        if (audioIndex < 0 || audioIndex >= static_cast<int>(audioStreams.size())) return -1;
        return audioStreams[static_cast<std::size_t>(audioIndex)];
    }

    int sampleRate() const {
        const int s = selectedAudioStream();
        // Taken from the stream parameters, not the decoder; a negative rate counts as 0.
        return s >= 0 ? std::max(format->streams[s]->codecpar->sample_rate, 0) : 0;
    }

    // Each stream needs its callback, an opened decoder and a positive rate, which also keeps
    // videoTime and audioTime from dividing by zero.
    bool wantsAudio() const { return onAudio && audioEnabled && audio && sampleRate() > 0; }
    bool wantsVideo() const { return onVideo && video && frameRate > 0.0; }

    // Reads one packet from the program stream into the queue of its decoder.
    void demuxOne() {
        // Any read error, not only end of file, ends demuxing for good.
        if (av_read_frame(format, packet) < 0) {
            demuxEnded = true;
            return;
        }
        PacketQueue* queue = nullptr;
        // Packets of streams nobody decodes are dropped at once instead of queued.
        if (packet->stream_index == videoStream && wantsVideo()) queue = &videoQueue;
        if (packet->stream_index == selectedAudioStream() && wantsAudio()) queue = &audioQueue;
        if (queue) {
            AVPacket* held = av_packet_alloc();
            if (held) {
                // Moves the data into a queue-owned packet; if that allocation fails, the packet
                // is lost and its decoder skips it.
                av_packet_move_ref(held, packet);
                queue->packets.push_back(held);
            }
        }
        // Needed for dropped packets; after a move the shared packet is already blank.
        av_packet_unref(packet);
    }

    // The next frame of one decoder; false once its stream is exhausted. Every turn of the
    // loop consumes a queued packet, reads the input further or flushes the decoder, so
    // it ends on any input.
    bool receive(AVCodecContext* ctx, PacketQueue& queue, bool& flushed, AVFrame* frame) {
        // AVERROR(EAGAIN) from avcodec_receive_frame means the decoder needs input. The branches
        // try queued packets first, then reading the input (which may fill only the other stream's
        // queue, so the loop reads again), then one flush, after which buffered frames come out
        // until AVERROR_EOF.
        for (;;) {
            const int rc = avcodec_receive_frame(ctx, frame);
            if (rc == 0) return true;
            if (rc == AVERROR_EOF) return false;
            if (!queue.packets.empty()) {
                AVPacket* p = queue.packets.front();
                queue.packets.pop_front();
                avcodec_send_packet(ctx, p);  // a damaged packet is skipped
                av_packet_free(&p);
            } else if (!demuxEnded) {
                demuxOne();
            } else if (!flushed) {
                avcodec_send_packet(ctx, nullptr);
                flushed = true;
            } else {
                // Any other error after the flush also ends this stream.
                return false;
            }
        }
    }

    bool decodeVideo() {
        if (!receive(video, videoQueue, videoFlushed, videoFrame)) return false;
        PlmFrame frame;
        frame.width = videoFrame->width;
        frame.height = videoFrame->height;
        // Stamped from the frame count, not packet timestamps: at 25 fps the fourth frame (count
        // 3) gets 0.12 s.
        frame.time = static_cast<double>(videoFramesDecoded) / frameRate;
        ++videoFramesDecoded;
        // toRgba reads videoFrame through this pointer, and the frame stays filled only until the
        // unref below.
        frame.owner_ = owner;
        onVideo(frame);
        av_frame_unref(videoFrame);
        return true;
    }

    bool decodeAudio() {
        if (!receive(audio, audioQueue, audioFlushed, audioFrame)) return false;
        const int channels = audioFrame->ch_layout.nb_channels;
        const int count = std::max(audioFrame->nb_samples, 0);
        // Always two zeroed floats per sample, so a block that cannot be read arrives as silence
        // of the right length.
        interleaved.assign(2 * static_cast<std::size_t>(count), 0.0f);
        if (channels >= 1) {
            for (int i = 0; i < count; ++i) {
                float left = 0.0f;
                float right = 0.0f;
                if (!readSample(audioFrame, channels, i, 0, left)) break;
                // Mono is copied to both sides; channels beyond the second are dropped.
                if (channels < 2 || !readSample(audioFrame, channels, i, 1, right)) right = left;
                interleaved[2 * static_cast<std::size_t>(i)] = left;
                interleaved[2 * static_cast<std::size_t>(i) + 1] = right;
            }
        }
        PlmSamples samples;
        // After 44,100 samples at 44.1 kHz, the next block is stamped 1.0 s.
        samples.time = static_cast<double>(audioSamplesDecoded) / sampleRate();
        samples.count = static_cast<unsigned>(count);
        samples.interleaved = interleaved.data();
        audioSamplesDecoded += static_cast<std::uint64_t>(count);
        onAudio(samples);
        av_frame_unref(audioFrame);
        return true;
    }

    // Compared with the target in decode, which calls these only when wantsVideo or wantsAudio has
    // found a positive rate.
    double videoTime() const { return static_cast<double>(videoFramesDecoded) / frameRate; }
    double audioTime() const { return static_cast<double>(audioSamplesDecoded) / sampleRate(); }

    const PlmDecoder* owner = nullptr;
};

// owner is set once here; copying is deleted, so the decoder behind a frame's pointer stays at one
// address.
PlmDecoder::PlmDecoder() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }
PlmDecoder::~PlmDecoder() = default;

std::unique_ptr<PlmDecoder> PlmDecoder::createWithMemory(std::span<const std::uint8_t> memory) {
    // Damaged movies are expected; the caller reports what matters, not the library.
    static std::once_flag quiet;
    // FFmpeg's log level is global, so this silences it for the whole process, once.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    std::unique_ptr<PlmDecoder> decoder(new PlmDecoder());
    decoder->impl_->memory = memory;
    // A failed open returns null, and the unique_ptr's destructor releases whatever open had
    // built.
    if (!decoder->impl_->open(kOpenProbeSize)) return nullptr;
    return decoder;
}

bool PlmDecoder::hasHeaders() const {
    const Impl& d = *impl_;
    // For example a 4096 × 2160 stream gives false, even though the stream and its decoder were
    // found.
    return d.video && d.frameRate > 0.0 && width() > 0 && height() > 0 && width() <= kMaxPictureSide &&
           height() <= kMaxPictureSide;
}

int PlmDecoder::width() const {
    const Impl& d = *impl_;
    // The size comes from the probed stream parameters, not from decoded frames.
    return d.videoStream >= 0 ? d.format->streams[d.videoStream]->codecpar->width : 0;
}

int PlmDecoder::height() const {
    const Impl& d = *impl_;
    return d.videoStream >= 0 ? d.format->streams[d.videoStream]->codecpar->height : 0;
}

double PlmDecoder::framerate() const { return impl_->frameRate; }
int PlmDecoder::numAudioStreams() const { return static_cast<int>(impl_->audioStreams.size()); }
int PlmDecoder::samplerate() const { return impl_->sampleRate(); }

bool PlmDecoder::probe(std::size_t probesize) {
    // Clamped to the int64 range and to at least 32 bytes, then the movie is reopened, which
    // discards decoders, queued packets and the clock. The result tells whether any usable stream
    // exists now.
    const auto size = static_cast<std::int64_t>(
        std::min<std::size_t>(probesize, static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())));
    if (!impl_->open(std::max<std::int64_t>(size, 32))) {
        // Nothing can be read any more: report the end rather than stall the player.
        impl_->ended = true;
        return false;
    }
    return impl_->videoStream >= 0 || !impl_->audioStreams.empty();
}

void PlmDecoder::setAudioEnabled(bool enabled) { impl_->audioEnabled = enabled; }

void PlmDecoder::setAudioStream(int index) {
    // Out-of-range indices are ignored; otherwise the audio decoder is replaced at once.
    if (index < 0 || index >= numAudioStreams()) return;
    impl_->audioIndex = index;
    impl_->openAudio();
}

void PlmDecoder::setVideoDecodeCallback(VideoCallback callback) { impl_->onVideo = std::move(callback); }
void PlmDecoder::setAudioDecodeCallback(AudioCallback callback) { impl_->onAudio = std::move(callback); }

void PlmDecoder::decode(double seconds) {
    Impl& d = *impl_;
    const bool wantVideo = d.wantsVideo();
    const bool wantAudio = d.wantsAudio();
    // With nothing to decode, the clock does not move and the movie does not end here.
    if (!wantVideo && !wantAudio) return;
    const double target = d.time + seconds;
    bool videoFailed = false;
    bool audioFailed = false;
    bool didDecode = false;
    // Each pass decodes at most one frame per stream that is behind the target, and the loop stops
    // when neither made progress. At time 0, 25 fps and 0.1 s, video decodes frames at 0, 0.04 and
    // 0.08, reaching 0.12.
    do {
        didDecode = false;
        if (wantVideo && d.videoTime() < target) {
            if (d.decodeVideo()) {
                didDecode = true;
            } else {
                videoFailed = true;
            }
        }
        if (wantAudio && d.audioTime() < target) {
            if (d.decodeAudio()) {
                didDecode = true;
            } else {
                audioFailed = true;
            }
        }
    } while (didDecode);
    // The movie ends only when every wanted stream came up dry in this call and the input is
    // exhausted; otherwise the clock moves by the full request, even if a stream fell short.
    if ((!wantVideo || videoFailed) && (!wantAudio || audioFailed) && d.demuxEnded) {
        d.ended = true;
        return;
    }
    d.time += seconds;
}

bool PlmDecoder::hasEnded() const { return impl_->ended; }

void PlmFrame::toRgba(std::uint8_t* dest, int stride) const {
    if (!owner_ || !dest) return;
    PlmDecoder::Impl& d = *owner_->impl_;
    const AVFrame* f = d.videoFrame;
    // A frame whose size differs from what the callback reported, or an empty one, is not
    // converted.
    if (f->width != width || f->height != height || width <= 0 || height <= 0) return;
    // The cached context is reused while the size and pixel format stay the same; source and
    // destination share a size, so only the colour is converted, with bit-exact rounding.
    d.sws = sws_getCachedContext(d.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                                 AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                 nullptr);
    if (!d.sws) return;
    // RGBA is one packed plane, so only the first pointer and stride are used.
    std::uint8_t* planes[4] = {dest, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(d.sws, f->data, f->linesize, 0, f->height, planes, strides);
}

}  // namespace velmora::formats
