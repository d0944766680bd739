// SPDX-License-Identifier: MIT
#include "platform/capture/video.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/capture/output_file.h"
#include "platform/capture/video_yuv.h"
#include "platform/pc/colours.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace capture {

namespace {

struct Codecs {
    std::string_view extension;
    const char* muxer;
    const char* video_codec;
    AVPixelFormat pixels;
    const char* sound_codec;
    AVSampleFormat samples;
};

constexpr std::array<Codecs, 4> formats{{
    {".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", AV_SAMPLE_FMT_FLTP},
    {".mkv", "matroska", "libx264rgb", AV_PIX_FMT_BGR0, "flac", AV_SAMPLE_FMT_S16},
    {".gif", "gif", "gif", AV_PIX_FMT_PAL8, nullptr, AV_SAMPLE_FMT_NONE},
    {".webp", "webp", "libwebp_anim", AV_PIX_FMT_BGRA, nullptr, AV_SAMPLE_FMT_NONE},
}};

// A display image as RGBI colour numbers, one byte a pixel, for a PAL8 frame
// whose palette is the RGBI set: the picture keeps its own colours.
void to_rgbi_indices(const pc::Image& image, std::vector<uint8_t>& indices) {
    indices.resize(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint32_t rgb = uint32_t(image.rgb[3 * i]) << 16 |
                             uint32_t(image.rgb[3 * i + 1]) << 8 | image.rgb[3 * i + 2];
        const auto* found = std::find(pc::rgbi_colours.begin(), pc::rgbi_colours.end(), rgb);
        indices[i] =
            found == pc::rgbi_colours.end() ? 0 : uint8_t(found - pc::rgbi_colours.begin());
    }
}

int bytes_per_pixel(AVPixelFormat pixels) {
    return pixels == AV_PIX_FMT_BGR0 || pixels == AV_PIX_FMT_BGRA ? 4 : 1;
}

const Codecs* codecs_for(const std::filesystem::path& path) {
    const auto format = video_format(path);
    for (const Codecs& codecs : formats)
        if (format && format->extension == codecs.extension) return &codecs;
    return nullptr;
}

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

constexpr int io_buffer_bytes = 1 << 16;

// Jobs done in their order on a thread of their own: an encoder's, so that
// the run goes on meanwhile. At most `depth` wait; more waits for room.
class Lane {
  public:
    explicit Lane(size_t depth) : depth_(depth), thread_([this] { run(); }) {}
    ~Lane() { finish(); }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    void push(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return jobs_.size() < depth_; });
        jobs_.push_back(std::move(job));
        ready_.notify_one();
    }
    // Does the jobs that wait and ends the thread.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ready_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

  private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !jobs_.empty() || ending_; });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            room_.notify_one();
            job();
        }
    }

    size_t depth_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

// Frames waiting for the picture's encoder: few, so that the memory stays
// the same whatever the length, enough to carry it over a slow frame.
constexpr size_t frames_waiting = 4;
// x264's frame threads: one a core, up to 16 (each keeps frames of its own,
// some 8 MB at 1440 x 1080).
int h264_threads() {
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 16u));
}

}  // namespace

PictureArea picture_area(VideoSize frame) {
    // The widest 4:3 picture of the frame's height, or the tallest of its width.
    int width = frame.height * 4 / 3;
    int height = frame.height;
    if (width > frame.width) {
        width = frame.width;
        height = frame.width * 3 / 4;
    }
    width &= ~1;
    height &= ~1;
    return {((frame.width - width) / 2) & ~1, ((frame.height - height) / 2) & ~1, width, height};
}

struct VideoWriter::Impl {
    const Codecs* codecs = nullptr;
    VideoFormat format{};
    OutputFile file;
    std::string error;
    AVFormatContext* muxer = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* sound_stream = nullptr;
    // Pictures to draw in: a frame on its way keeps its buffer, so a changed
    // image goes to the next, where only what changed since it was last
    // drawn is drawn again. The one drawn last is the picture now.
    struct Slot {
        AVFrame* frame = nullptr;
        std::unique_ptr<YuvScaler> yuv;  // the picture of a yuv420p frame
        bool bars_drawn = false;
    };
    std::array<Slot, frames_waiting + 2> slots;
    size_t slot = 0;
    AVFrame* sound_frame = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* sound_packet = nullptr;
    SwsContext* scaler = nullptr;
    PictureArea area;
    pc::Image last;                // the image in the picture now
    std::vector<int16_t> pending;  // samples waiting for a whole sound frame
    std::vector<uint8_t> indices;  // a PAL8 frame's picture before scaling
    size_t sound_frame_samples = 0;
    uint64_t frames = 0;
    uint64_t samples = 0;
    bool header_written = false;
    std::atomic<bool> failed = false;
    bool write_failed = false;  // the file said no: OutputFile knows why
    std::mutex failing;         // error and failed, set from the encoders' threads
    std::mutex muxing;          // the muxer and the file, written from both
    std::unique_ptr<Lane> picture_lane, sound_lane;

    ~Impl() {
        picture_lane.reset();
        sound_lane.reset();
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_packet_free(&sound_packet);
        for (Slot& s : slots) av_frame_free(&s.frame);
        av_frame_free(&sound_frame);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (muxer) {
            if (muxer->pb) {
                av_freep(&muxer->pb->buffer);
                avio_context_free(&muxer->pb);
            }
            avformat_free_context(muxer);
        }
    }

    bool fail(const std::string& why) {
        std::lock_guard lock(failing);
        if (!failed) error = file.path().string() + ": " + why;
        failed = true;
        return false;
    }
    bool check(int code, const char* what) {
        return code >= 0 || fail(std::string(what) + ": " + av_text(code));
    }

    // The file's bytes go through OutputFile, so that a failure removes it.
    static int write_bytes(void* opaque, uint8_t* bytes, int count) {
        auto& self = *static_cast<Impl*>(opaque);
        if (self.file.write({bytes, size_t(count)})) return count;
        self.write_failed = true;
        return AVERROR(EIO);
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto& self = *static_cast<Impl*>(opaque);
        FILE* stream = self.file.stream();
        if (whence == AVSEEK_SIZE) {
            const long here = std::ftell(stream);
            if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
            const long size = std::ftell(stream);
            std::fseek(stream, here, SEEK_SET);
            return size;
        }
        if (std::fseek(stream, long(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(EIO);
        return std::ftell(stream);
    }

    template <class SetUp>
    AVCodecContext* open_codec(const char* name, AVStream*& stream, SetUp set_up) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) {
            fail(std::string("this FFmpeg has no encoder ") + name);
            return nullptr;
        }
        AVCodecContext* context = avcodec_alloc_context3(codec);
        stream = avformat_new_stream(muxer, nullptr);
        if (!context || !stream) {
            fail("out of memory");
            avcodec_free_context(&context);
            return nullptr;
        }
        set_up(*context);
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!check(avcodec_open2(context, codec, nullptr), name) ||
            !check(avcodec_parameters_from_context(stream->codecpar, context), name)) {
            avcodec_free_context(&context);
            return nullptr;
        }
        stream->time_base = context->time_base;
        return context;
    }

    // Sends a frame (null: the end) and writes the packets that come out.
    // Each encoder runs on its lane, with a packet of its own.
    bool encode(AVCodecContext* context, AVStream* stream, AVFrame* input, AVPacket* out) {
        if (failed) return false;
        if (!check(avcodec_send_frame(context, input), "encoding")) return false;
        for (;;) {
            const int got = avcodec_receive_packet(context, out);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (!check(got, "encoding")) return false;
            av_packet_rescale_ts(out, context->time_base, stream->time_base);
            out->stream_index = stream->index;
            std::lock_guard lock(muxing);
            if (!check(av_interleaved_write_frame(muxer, out), "writing")) return false;
        }
    }

    // The picture's frame now, as the next frame of the file.
    void send_picture() {
        AVFrame* sent = av_frame_clone(slots[slot].frame);
        if (!sent) {
            fail("out of memory");
            return;
        }
        sent->pts = int64_t(frames++);
        picture_lane->push([this, sent]() mutable {
            encode(video, video_stream, sent, packet);
            av_frame_free(&sent);
        });
    }

    // The first count pending samples, in sound frames of the encoder's size.
    void send_sound(size_t count) {
        std::vector<int16_t> chunk(pending.begin(), pending.begin() + ptrdiff_t(count));
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(count));
        const int64_t first = int64_t(samples);
        samples += count;
        sound_lane->push([this, chunk = std::move(chunk), first] {
            for (size_t at = 0; at < chunk.size() && !failed; at += sound_frame_samples) {
                const size_t size = std::min(sound_frame_samples, chunk.size() - at);
                sound_frame->nb_samples = int(sound_frame_samples);  // the buffer's whole size
                if (!check(av_frame_make_writable(sound_frame), "sound")) return;
                sound_frame->nb_samples = int(size);
                if (codecs->samples == AV_SAMPLE_FMT_FLTP) {
                    auto* out = reinterpret_cast<float*>(sound_frame->data[0]);
                    for (size_t i = 0; i < size; ++i) out[i] = float(chunk[at + i]) / 32768.0f;
                } else {
                    std::copy_n(&chunk[at], size, reinterpret_cast<int16_t*>(sound_frame->data[0]));
                }
                sound_frame->pts = first + int64_t(at);
                if (!encode(sound, sound_stream, sound_frame, sound_packet)) return;
            }
        });
    }
};

VideoWriter::VideoWriter() : impl_(std::make_unique<Impl>()) {}
VideoWriter::~VideoWriter() = default;

const VideoFormat& VideoWriter::format() const {
    return impl_->format;
}
const std::string& VideoWriter::error() const {
    return impl_->error;
}
uint64_t VideoWriter::frames() const {
    return impl_->frames;
}

bool VideoWriter::open(const std::filesystem::path& path, VideoSize size, int sound_rate_hz,
                       std::string& error) {
    Impl& v = *impl_;
    v.codecs = codecs_for(path);
    if (v.codecs) v.format = *video_format(path);
    if (!v.codecs) {
        error = path.string() + ": a video file is .mp4, .mkv, .gif or .webp";
        return false;
    }
    if (size.width < 2 || size.height < 2 || size.width % 2 || size.height % 2) {
        error = path.string() + ": a video's width and height are even";
        return false;
    }
    av_log_set_level(AV_LOG_ERROR);
    if (!v.file.open(path, error)) return false;
    v.area = picture_area(size);
    if (avformat_alloc_output_context2(&v.muxer, nullptr, v.codecs->muxer, nullptr) < 0) {
        v.file.abandon("no muxer " + std::string(v.codecs->muxer), error);
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer_bytes));
    v.muxer->pb = avio_alloc_context(buffer, io_buffer_bytes, 1, &v, nullptr, &Impl::write_bytes,
                                     &Impl::seek);
    v.muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An animated picture plays round and round, as a page shows it.
    if (!v.format.sound) av_opt_set_int(v.muxer->priv_data, "loop", 0, 0);

    v.video = v.open_codec(v.codecs->video_codec, v.video_stream, [&](AVCodecContext& c) {
        c.width = size.width;
        c.height = size.height;
        c.pix_fmt = v.codecs->pixels;
        c.time_base = {1, v.format.frames_per_second};
        c.framerate = {v.format.frames_per_second, 1};
        c.sample_aspect_ratio = {1, 1};
        if (v.codecs->pixels == AV_PIX_FMT_YUV420P) {
            c.colorspace = AVCOL_SPC_BT709;
            c.color_primaries = AVCOL_PRI_BT709;
            c.color_trc = AVCOL_TRC_BT709;
            c.color_range = AVCOL_RANGE_MPEG;
            c.gop_size = 2 * v.format.frames_per_second;  // a key frame each 2 s
            // The fastest analysis: flat areas of four colours need no
            // more, and most frames repeat the one before. A constant
            // quantiser spares the rate control's look at each frame; at 18
            // the art's edges stay clean. The 8x8 transform costs next to
            // nothing and makes it High profile, which every 1080-line
            // television plays.
            av_opt_set(c.priv_data, "preset", "ultrafast", 0);
            av_opt_set(c.priv_data, "profile", "high", 0);
            av_opt_set(c.priv_data, "qp", "18", 0);
            av_opt_set_int(c.priv_data, "8x8dct", 1, 0);
            c.max_b_frames = 0;
            c.thread_count = h264_threads();
            c.level = 42;  // 1080 lines at 60 frames a second
        } else if (v.codecs->pixels == AV_PIX_FMT_BGRA) {
            av_opt_set(c.priv_data, "lossless", "1", 0);
        } else if (v.codecs->pixels == AV_PIX_FMT_BGR0) {
            // Lossless H.264 of the RGB itself (High 4:4:4): an unchanged
            // frame costs next to nothing, and the frame threads keep it fast.
            c.color_range = AVCOL_RANGE_JPEG;
            c.gop_size = 2 * v.format.frames_per_second;
            av_opt_set(c.priv_data, "preset", "ultrafast", 0);
            av_opt_set(c.priv_data, "qp", "0", 0);
        }
    });
    if (v.video && v.format.sound) {
        v.sound = v.open_codec(v.codecs->sound_codec, v.sound_stream, [&](AVCodecContext& c) {
            c.sample_fmt = v.codecs->samples;
            c.sample_rate = sound_rate_hz;
            c.time_base = {1, sound_rate_hz};
            av_channel_layout_default(&c.ch_layout, 1);
            c.bit_rate = 128'000;
            av_opt_set(c.priv_data, "aac_coder", "fast", 0);
        });
    }
    for (Impl::Slot& s : v.slots) s.frame = av_frame_alloc();
    v.sound_frame = av_frame_alloc();
    v.packet = av_packet_alloc();
    v.sound_packet = av_packet_alloc();
    if (!v.failed && (!v.sound_frame || !v.packet || !v.sound_packet)) v.fail("out of memory");
    for (Impl::Slot& s : v.slots) {
        if (v.failed) break;
        if (!s.frame) {
            v.fail("out of memory");
            break;
        }
        s.frame->format = v.codecs->pixels;
        s.frame->width = size.width;
        s.frame->height = size.height;
        if (!v.check(av_frame_get_buffer(s.frame, 0), "frame")) break;
        if (v.codecs->pixels == AV_PIX_FMT_YUV420P)
            s.yuv = std::make_unique<YuvScaler>(v.area.width, v.area.height);
        if (v.codecs->pixels == AV_PIX_FMT_PAL8) {
            auto* palette = reinterpret_cast<uint32_t*>(s.frame->data[1]);  // 0xAARRGGBB
            std::fill_n(palette, 256, 0xFF000000u);
            for (size_t i = 0; i < pc::rgbi_colours.size(); ++i)
                palette[i] = 0xFF000000u | pc::rgbi_colours[i];
        }
    }
    if (!v.failed && v.sound) {
        v.sound_frame->format = v.sound->sample_fmt;
        v.sound_frame->sample_rate = v.sound->sample_rate;
        av_channel_layout_copy(&v.sound_frame->ch_layout, &v.sound->ch_layout);
        v.sound_frame_samples = v.sound->frame_size > 0 ? size_t(v.sound->frame_size) : 4096;
        v.sound_frame->nb_samples = int(v.sound_frame_samples);
        v.check(av_frame_get_buffer(v.sound_frame, 0), "sound frame");
    }
    if (!v.failed) v.header_written = v.check(avformat_write_header(v.muxer, nullptr), "writing");
    if (!v.failed) v.picture_lane = std::make_unique<Lane>(frames_waiting);
    if (!v.failed && v.sound) v.sound_lane = std::make_unique<Lane>(2);  // seconds of sound
    if (v.failed) {
        v.file.abandon(v.error.substr(path.string().size() + 2), error);
        return false;
    }
    return true;
}

bool VideoWriter::add_frame(const pc::Image& image) {
    Impl& v = *impl_;
    if (v.failed) return false;
    if (image.width <= 0 || image.height <= 0) return v.fail("not a complete image");
    // An image like the last one (most frames: the display changes now and
    // then) sends the frame as it is, with no work on the picture.
    if (image.width == v.last.width && image.height == v.last.height && image.rgb == v.last.rgb) {
        v.send_picture();
        return !v.failed;
    }
    v.last = image;
    v.slot = (v.slot + 1) % v.slots.size();
    Impl::Slot& slot = v.slots[v.slot];
    AVFrame* frame = slot.frame;
    if (!av_frame_is_writable(frame)) {
        // Still on its way (the encoder is behind): a new buffer, drawn whole.
        if (!v.check(av_frame_make_writable(frame), "frame")) return false;
        if (slot.yuv) slot.yuv = std::make_unique<YuvScaler>(v.area.width, v.area.height);
    }
    // Black bars round the picture, once: the picture is drawn inside them.
    if (!slot.bars_drawn && (v.area.width != frame->width || v.area.height != frame->height)) {
        if (v.codecs->pixels == AV_PIX_FMT_YUV420P) {
            for (int y = 0; y < frame->height; ++y)
                std::fill_n(frame->data[0] + y * frame->linesize[0], frame->width, 16);
            for (int plane = 1; plane < 3; ++plane)
                for (int y = 0; y < frame->height / 2; ++y)
                    std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->width / 2,
                                128);
        } else {
            // Black: colour 0 of a palette, 0 with an opaque alpha otherwise.
            const int bytes = bytes_per_pixel(v.codecs->pixels);
            for (int y = 0; y < frame->height; ++y) {
                uint8_t* line = frame->data[0] + y * frame->linesize[0];
                std::fill_n(line, frame->width * bytes, 0);
                if (v.codecs->pixels == AV_PIX_FMT_BGRA)
                    for (int x = 0; x < frame->width; ++x) line[4 * x + 3] = 0xFF;
            }
        }
    }
    slot.bars_drawn = true;
    if (slot.yuv) {
        YuvPlanes planes{};
        for (size_t plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            planes.stride[plane] = frame->linesize[plane];
            planes.data[plane] = frame->data[plane] + (v.area.y >> shift) * frame->linesize[plane] +
                                 (v.area.x >> shift);
        }
        slot.yuv->convert(image, planes);
        v.send_picture();
        return !v.failed;
    }
    // A PAL8 frame's indices are scaled as grey values: the same bytes.
    const bool indexed = v.codecs->pixels == AV_PIX_FMT_PAL8;
    if (indexed) to_rgbi_indices(image, v.indices);
    const AVPixelFormat from = indexed ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
    const AVPixelFormat to = indexed ? AV_PIX_FMT_GRAY8 : v.codecs->pixels;
    v.scaler = sws_getCachedContext(v.scaler, image.width, image.height, from, v.area.width,
                                    v.area.height, to, SWS_POINT, nullptr, nullptr, nullptr);
    if (!v.scaler) return v.fail("no scaler for the picture");
    const uint8_t* source[] = {indexed ? v.indices.data() : image.rgb.data()};
    const int source_stride[] = {indexed ? image.width : image.width * 3};
    uint8_t* target[4] = {};
    const int bytes = bytes_per_pixel(v.codecs->pixels);
    target[0] = frame->data[0] + v.area.y * frame->linesize[0] + v.area.x * bytes;
    sws_scale(v.scaler, source, source_stride, 0, image.height, target, frame->linesize);
    v.send_picture();
    return !v.failed;
}

bool VideoWriter::add_sound(std::span<const int16_t> samples) {
    Impl& v = *impl_;
    if (v.failed) return false;
    if (!v.sound) return true;
    v.pending.insert(v.pending.end(), samples.begin(), samples.end());
    const size_t whole = v.pending.size() - v.pending.size() % v.sound_frame_samples;
    if (whole > 0) v.send_sound(whole);
    return !v.failed;
}

bool VideoWriter::finish(std::string& error) {
    Impl& v = *impl_;
    if (!v.failed && v.sound && !v.pending.empty()) v.send_sound(v.pending.size());
    if (v.sound_lane)
        v.sound_lane->push([&v] { v.encode(v.sound, v.sound_stream, nullptr, v.sound_packet); });
    if (v.picture_lane)
        v.picture_lane->push([&v] { v.encode(v.video, v.video_stream, nullptr, v.packet); });
    v.sound_lane.reset();
    v.picture_lane.reset();
    if (!v.failed) v.check(av_write_trailer(v.muxer), "writing");
    if (!v.failed) avio_flush(v.muxer->pb);
    if (!v.failed && v.muxer->pb->error < 0) v.check(v.muxer->pb->error, "writing");
    if (v.failed && v.write_failed && !v.file.close(error)) return false;
    if (v.failed) {
        v.file.abandon(v.error.substr(v.file.path().string().size() + 2), error);
        return false;
    }
    return v.file.close(error);
}

}  // namespace capture
