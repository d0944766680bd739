// SPDX-License-Identifier: MIT
#include "platform/capture/video.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/capture/output_file.h"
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
    AVFrame* frame = nullptr;
    AVFrame* sound_frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    PictureArea area;
    pc::Image last;                // the image in the frame now
    std::vector<int16_t> pending;  // samples waiting for a whole sound frame
    std::vector<uint8_t> indices;  // a PAL8 frame's picture before scaling
    size_t sound_frame_samples = 0;
    uint64_t frames = 0;
    uint64_t samples = 0;
    bool header_written = false;
    bool failed = false;
    bool write_failed = false;  // the file said no: OutputFile knows why

    ~Impl() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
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
    bool encode(AVCodecContext* context, AVStream* stream, AVFrame* input) {
        if (!check(avcodec_send_frame(context, input), "encoding")) return false;
        for (;;) {
            const int got = avcodec_receive_packet(context, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (!check(got, "encoding")) return false;
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (!check(av_interleaved_write_frame(muxer, packet), "writing")) return false;
        }
    }

    bool send_sound(size_t count) {
        sound_frame->nb_samples = int(sound_frame_samples);  // the buffer's whole size
        if (!check(av_frame_make_writable(sound_frame), "sound")) return false;
        sound_frame->nb_samples = int(count);
        if (codecs->samples == AV_SAMPLE_FMT_FLTP) {
            auto* out = reinterpret_cast<float*>(sound_frame->data[0]);
            for (size_t i = 0; i < count; ++i) out[i] = float(pending[i]) / 32768.0f;
        } else {
            std::copy_n(pending.data(), count, reinterpret_cast<int16_t*>(sound_frame->data[0]));
        }
        sound_frame->pts = int64_t(samples);
        samples += count;
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(count));
        return encode(sound, sound_stream, sound_frame);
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
            av_opt_set(c.priv_data, "preset", "ultrafast", 0);
            av_opt_set(c.priv_data, "tune", "animation", 0);
            av_opt_set(c.priv_data, "profile", "main", 0);
            av_opt_set(c.priv_data, "crf", "18", 0);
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
    v.frame = av_frame_alloc();
    v.sound_frame = av_frame_alloc();
    v.packet = av_packet_alloc();
    if (!v.failed && (!v.frame || !v.sound_frame || !v.packet)) v.fail("out of memory");
    if (!v.failed) {
        v.frame->format = v.codecs->pixels;
        v.frame->width = size.width;
        v.frame->height = size.height;
        v.check(av_frame_get_buffer(v.frame, 0), "frame");
    }
    if (!v.failed && v.codecs->pixels == AV_PIX_FMT_PAL8) {
        auto* palette = reinterpret_cast<uint32_t*>(v.frame->data[1]);  // 0xAARRGGBB
        std::fill_n(palette, 256, 0xFF000000u);
        for (size_t i = 0; i < pc::rgbi_colours.size(); ++i)
            palette[i] = 0xFF000000u | pc::rgbi_colours[i];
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
    // make_writable keeps the frame's content: an image like the last one
    // (most frames: the display changes now and then) is not scaled again.
    if (!v.check(av_frame_make_writable(v.frame), "frame")) return false;
    if (image.width == v.last.width && image.height == v.last.height && image.rgb == v.last.rgb) {
        v.frame->pts = int64_t(v.frames++);
        return v.encode(v.video, v.video_stream, v.frame);
    }
    v.last = image;
    // Black bars round the picture (swscale writes only the picture's area).
    if (v.area.width != v.frame->width || v.area.height != v.frame->height) {
        if (v.codecs->pixels == AV_PIX_FMT_YUV420P) {
            for (int y = 0; y < v.frame->height; ++y)
                std::fill_n(v.frame->data[0] + y * v.frame->linesize[0], v.frame->width, 16);
            for (int plane = 1; plane < 3; ++plane)
                for (int y = 0; y < v.frame->height / 2; ++y)
                    std::fill_n(v.frame->data[plane] + y * v.frame->linesize[plane],
                                v.frame->width / 2, 128);
        } else {
            // Black: colour 0 of a palette, 0 with an opaque alpha otherwise.
            const int bytes = bytes_per_pixel(v.codecs->pixels);
            for (int y = 0; y < v.frame->height; ++y) {
                uint8_t* line = v.frame->data[0] + y * v.frame->linesize[0];
                std::fill_n(line, v.frame->width * bytes, 0);
                if (v.codecs->pixels == AV_PIX_FMT_BGRA)
                    for (int x = 0; x < v.frame->width; ++x) line[4 * x + 3] = 0xFF;
            }
        }
    }
    // A PAL8 frame's indices are scaled as grey values: the same bytes.
    const bool indexed = v.codecs->pixels == AV_PIX_FMT_PAL8;
    if (indexed) to_rgbi_indices(image, v.indices);
    const AVPixelFormat from = indexed ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
    const AVPixelFormat to = indexed ? AV_PIX_FMT_GRAY8 : v.codecs->pixels;
    v.scaler = sws_getCachedContext(v.scaler, image.width, image.height, from, v.area.width,
                                    v.area.height, to, SWS_POINT, nullptr, nullptr, nullptr);
    if (!v.scaler) return v.fail("no scaler for the picture");
    if (v.codecs->pixels == AV_PIX_FMT_YUV420P)
        sws_setColorspaceDetails(v.scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    const uint8_t* source[] = {indexed ? v.indices.data() : image.rgb.data()};
    const int source_stride[] = {indexed ? image.width : image.width * 3};
    uint8_t* target[4] = {};
    for (int plane = 0; plane < (indexed ? 1 : 4) && v.frame->data[plane]; ++plane) {
        const int shift = plane == 0 || v.codecs->pixels != AV_PIX_FMT_YUV420P ? 0 : 1;
        const int bytes = bytes_per_pixel(v.codecs->pixels);
        target[plane] = v.frame->data[plane] + (v.area.y >> shift) * v.frame->linesize[plane] +
                        (v.area.x >> shift) * bytes;
    }
    sws_scale(v.scaler, source, source_stride, 0, image.height, target, v.frame->linesize);
    v.frame->pts = int64_t(v.frames++);
    return v.encode(v.video, v.video_stream, v.frame);
}

bool VideoWriter::add_sound(std::span<const int16_t> samples) {
    Impl& v = *impl_;
    if (v.failed) return false;
    if (!v.sound) return true;
    v.pending.insert(v.pending.end(), samples.begin(), samples.end());
    const size_t whole = v.sound_frame_samples;
    while (v.pending.size() >= whole)
        if (!v.send_sound(whole)) return false;
    return true;
}

bool VideoWriter::finish(std::string& error) {
    Impl& v = *impl_;
    if (!v.failed && v.sound && !v.pending.empty()) v.send_sound(v.pending.size());
    if (!v.failed && v.sound) v.encode(v.sound, v.sound_stream, nullptr);
    if (!v.failed) v.encode(v.video, v.video_stream, nullptr);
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
