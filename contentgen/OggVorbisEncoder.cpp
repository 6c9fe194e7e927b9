/*
 * Encodes interleaved stereo samples into one Ogg Vorbis file held in memory, using libvorbisenc
 * for the audio and libogg for the framing. The three Vorbis header packets are flushed onto pages
 * of their own first. The frames are then fed in chunks, and every packet the encoder finishes is
 * paged out, with AppendPage copying each page's header and body into the result. All libvorbis
 * and libogg state is cleared before the bytes are returned.
 */
#include "contentgen/OggVorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace contentgen {

namespace {

void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), page.header_len);
  out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

}  // namespace

std::string EncodeOggVorbis(const StereoBuffer& audio, uint32_t serial, float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, kSampleRate, quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "riffbox-contentgen");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // Only the low 31 bits of the caller's serial are used, so the result stays a non-negative int.
  ogg_stream_init(&stream, static_cast<int>(serial & 0x7fffffff));

  std::string out;
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  const size_t frames = audio.Frames();
  constexpr size_t kChunk = 4096;
  size_t done = 0;
  bool finished = false;
  while (!finished) {
    // done grows only by count, which is at most frames - done, so the subtraction never wraps;
    // the pass after the last frame gets count 0.
    const size_t count = std::min(kChunk, frames - done);
    if (count == 0) {
      // Writing zero frames marks the end of input, so the encoder emits its last packets and the
      // page carrying the end-of-stream flag.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (size_t i = 0; i < count; ++i) {
        buffer[0][i] = audio.samples[2 * (done + i)];
        buffer[1][i] = audio.samples[2 * (done + i) + 1];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) finished = true;
        }
      }
    }
    // If the end was signalled but no end-of-stream page came out in this pass, anything still
    // buffered is flushed and the loop ends.
    if (count == 0 && !finished) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      finished = true;
    }
  }

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace contentgen
