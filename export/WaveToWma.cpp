/*
 * Encodes a rendered wave as wmav2 in an ASF file under a temporary name, with the output always
 * 44.1 kHz. Samples go from sf_readf_float as interleaved floats, through libswresample to planar
 * floats at 44.1 kHz, into a FIFO, and leave it as whole encoder frames for EncodeAndWrite, which
 * passes packets to the muxer. The codec is opened before its parameters are copied to the stream,
 * and the header is written after the metadata and the output file are set. After the last read,
 * the resampler is drained, the last frame padded, the encoder flushed, and the trailer written
 * before Commit. Every early return leaves cleanup to the unique_ptr deleters and TemporaryTarget.
 */
#include "export/WaveToWma.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "export/TemporaryTarget.h"

namespace exporting {
namespace {

constexpr int kSampleRate = 44100;

struct SndfileDeleter {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
// Owns the muxer and its open file; closing without a trailer on failure.
struct MuxerDeleter {
  // pb is set only once avio_open has succeeded, and avio_closep on the success path nulls it, so
  // this closes the file only on a failed run.
  void operator()(AVFormatContext* format) const {
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

using Muxer = std::unique_ptr<AVFormatContext, MuxerDeleter>;

// Sends one frame (or the flush when frame is null) and writes every packet the
// encoder hands back.
bool EncodeAndWrite(AVCodecContext* codec, AVFormatContext* format, AVStream* stream,
                    AVFrame* frame, AVPacket* packet) {
  // A null frame puts the encoder into draining, after which receive ends with AVERROR_EOF once
  // every held packet is out.
  if (avcodec_send_frame(codec, frame) < 0) return false;
  for (;;) {
    int received = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants more input and EOF means it is drained; both end this call
    // successfully.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    // Packets carry timestamps in the codec's 1/44100 time base; the stream's time base may have
    // been changed by the muxer when it wrote the header.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
}

// Empty texts are skipped, and a failed av_dict_set fails the export.
bool SetMetadata(AVFormatContext* format, const EncodeTexts& texts) {
  const std::pair<const char*, const std::string*> tags[] = {
      {"title", &texts.title},
      {"artist", &texts.userId},
      {"comment", &texts.address},
      {"encoded_by", &texts.product},
  };
  for (const auto& [key, value] : tags) {
    if (!value->empty() && av_dict_set(&format->metadata, key, value->c_str(), 0) < 0) return false;
  }
  return true;
}

}  // namespace

bool WaveToWma(const std::string& target, const std::string& wave, const EncodeTexts& texts,
               EncodeProgress* progress) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileDeleter> input(sf_open(wave.c_str(), SFM_READ, &info));
  if (!input || info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return false;

  // Both depend on what the linked FFmpeg libraries were built with.
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  const AVOutputFormat* asf = av_guess_format("asf", nullptr, nullptr);
  if (!encoder || !asf) return false;

  TemporaryTarget temporary(target);
  if (!temporary.Create()) return false;

  // The context is wrapped in Muxer only once allocation succeeds, because on failure the pointer
  // stays null.
  AVFormatContext* rawFormat = nullptr;
  if (avformat_alloc_output_context2(&rawFormat, asf, nullptr, temporary.Path().c_str()) < 0) {
    return false;
  }
  Muxer format(rawFormat);
  AVStream* stream = avformat_new_stream(format.get(), nullptr);
  std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(encoder));
  if (!stream || !codec) return false;

  AVChannelLayout layout;
  // One channel gives the default mono layout and two the default stereo layout.
  av_channel_layout_default(&layout, info.channels);
  codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // The encoder always runs at 44.1 kHz whatever the wave's rate; the resampler bridges the two.
  codec->sample_rate = kSampleRate;
  codec->bit_rate = static_cast<int64_t>(kWmaBitrateKbps) * 1000;
  codec->time_base = AVRational{1, kSampleRate};
  if (av_channel_layout_copy(&codec->ch_layout, &layout) < 0) return false;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(codec.get(), encoder, nullptr) < 0) return false;
  // Copied after avcodec_open2 so the stream gets the extradata that opening the encoder produced.
  if (avcodec_parameters_from_context(stream->codecpar, codec.get()) < 0) return false;
  stream->time_base = codec->time_base;

  SwrContext* rawResampler = nullptr;
  AVChannelLayout inputLayout;
  av_channel_layout_default(&inputLayout, info.channels);
  // The input side is interleaved float (AV_SAMPLE_FMT_FLT) because that is what sf_readf_float
  // returns; the output side is the planar float the encoder was opened with.
  if (swr_alloc_set_opts2(&rawResampler, &codec->ch_layout, AV_SAMPLE_FMT_FLTP, kSampleRate,
                          &inputLayout, AV_SAMPLE_FMT_FLT, info.samplerate, 0, nullptr) < 0) {
    return false;
  }
  std::unique_ptr<SwrContext, ResamplerDeleter> resampler(rawResampler);
  if (swr_init(resampler.get()) < 0) return false;

  if (!SetMetadata(format.get(), texts)) return false;
  // The file is opened only after the metadata is set, and the header comes next, so the header
  // carries the tags.
  if (avio_open(&format->pb, temporary.Path().c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(format.get(), nullptr) < 0) return false;

  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!frame || !packet) return false;
  // The frame's buffer is allocated once at the encoder's frame size and refilled for every
  // encoder frame.
  const int frameSize = codec->frame_size;
  frame->nb_samples = frameSize;
  frame->format = codec->sample_fmt;
  frame->sample_rate = kSampleRate;
  if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0) return false;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return false;

  // Converted samples gather in a FIFO and leave it in whole encoder frames;
  // the last frame is padded with silence, as wmav2 takes only whole frames.
  std::unique_ptr<AVAudioFifo, FifoDeleter> fifo(
      av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, info.channels, frameSize * 4));
  if (!fifo) return false;
  // Reads frameSize input frames at a time; at another input rate the converted count differs, and
  // the FIFO absorbs the mismatch.
  std::vector<float> samples(static_cast<size_t>(frameSize) * info.channels);
  std::vector<std::vector<float>> planes(info.channels);
  const uint64_t total = static_cast<uint64_t>(info.frames);
  uint64_t done = 0;
  int64_t nextPts = 0;
  // swr_get_out_samples bounds the output for this input plus what the resampler still holds; for
  // example, a read of 2048 frames at 48 kHz yields about 2048 × 44100 / 48000 ≈ 1881 samples.
  // With in null and frames 0, swr_convert drains the resampler's delayed tail.
  auto convert = [&](const uint8_t** in, int frames) -> bool {
    int capacity = swr_get_out_samples(resampler.get(), frames);
    if (capacity < 0) return false;
    if (capacity == 0) return true;
    std::vector<uint8_t*> out(info.channels);
    for (int c = 0; c < info.channels; ++c) {
      planes[c].resize(capacity);
      out[c] = reinterpret_cast<uint8_t*>(planes[c].data());
    }
    int got = swr_convert(resampler.get(), out.data(), capacity, in, frames);
    if (got < 0) return false;
    // Nothing is written when the resampler returns no samples yet.
    return got == 0 || av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(out.data()), got) == got;
  };
  // Without final, a remainder shorter than one frame stays in the FIFO for the next read. With
  // final, it is taken and the rest of the frame is zeroed: with a frame size of 2048 and 300
  // samples left, 1748 zeros follow.
  auto encodeFrames = [&](bool final) -> bool {
    for (;;) {
      int buffered = av_audio_fifo_size(fifo.get());
      if (buffered == 0 || (buffered < frameSize && !final)) return true;
      // The encoder may still reference the frame's buffer from the last send, so it is made
      // writable before the FIFO overwrites it.
      if (av_frame_make_writable(frame.get()) < 0) return false;
      int taken = av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), frameSize);
      if (taken <= 0) return false;
      for (int c = 0; c < info.channels; ++c) {
        float* plane = reinterpret_cast<float*>(frame->data[c]);
        std::fill(plane + taken, plane + frameSize, 0.0f);
      }
      // pts counts samples in the 1/44100 codec time base and advances a whole frame even for the
      // padded last one.
      frame->pts = nextPts;
      nextPts += frameSize;
      if (!EncodeAndWrite(codec.get(), format.get(), stream, frame.get(), packet.get())) return false;
    }
  };
  for (;;) {
    sf_count_t frames = sf_readf_float(input.get(), samples.data(), frameSize);
    if (frames <= 0) break;
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples.data())};
    if (!convert(in, static_cast<int>(frames)) || !encodeFrames(false)) return false;
    done += static_cast<uint64_t>(frames);
    // Progress counts input frames at the wave's own rate against the header's frame count.
    if (progress) progress->OnEncodeProgress(done, total);
  }
  if (sf_error(input.get()) != SF_ERR_NO_ERROR) return false;
  // The resampler's delayed samples must reach the FIFO before the final, padded frame is taken.
  if (!convert(nullptr, 0) || !encodeFrames(true)) return false;
  // A null frame flushes the encoder, writing its last packets before the trailer.
  if (!EncodeAndWrite(codec.get(), format.get(), stream, nullptr, packet.get())) return false;
  if (av_write_trailer(format.get()) < 0) return false;
  // The close result is checked so a failed flush fails the export; avio_closep nulls pb, so
  // MuxerDeleter does not close it again.
  if (avio_closep(&format->pb) < 0) return false;
  return temporary.Commit();
}

}  // namespace exporting
