/*
 * Renders note sequences offline through FluidSynth. Create prepares shared settings and a first
 * synthesiser. Each RenderBlock builds a fresh synthesiser, applies the channel set-up of the
 * previous and current sequences, turns their notes into a time-sorted list of note-ons and
 * note-offs, and writes audio in chunks between events. The preceding sequence plays as a pre-roll
 * so its tails reach into the block, and only the block's window is returned. FluidSynth's logging
 * is switched off once per process.
 */
#include "contentgen/FluidRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace contentgen {

namespace {

// Bars of the preceding material rendered ahead of a block: long enough for
// reverb and release tails.
constexpr double kPrerollBeats = 8.0;

void SilenceFluidLog() {
  // call_once makes this run once per process, even when renderers are created on several threads.
  // Setting a null log function for every level discards FluidSynth's messages.
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

struct TimedEvent {
  long long frame;
  // Sorting on frame and then on order puts a note-off (0) before a note-on (1) at the same frame.
  // Without that, a re-struck key could be silenced by the previous note's off.
  int order;  // note-offs before note-ons at one frame
  int channel, key, velocity;
};

}  // namespace

// A synthesiser keeps state a reset does not clear (chorus phase, reverb
// memory), so every render gets a fresh one; FluidSynth's sample cache keeps
// the SoundFont's samples loaded between them.
struct FluidRenderer::Impl {
  std::string soundFont;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int fontId = -1;

  // Replaces any existing synthesiser with a new one built from the shared settings, then loads
  // the SoundFont into it. On failure the message goes to *error when error is non-null.
  bool NewSynth(std::string* error) {
    if (synth) delete_fluid_synth(synth);
    synth = new_fluid_synth(settings);
    if (!synth) {
      if (error) *error = "FluidSynth synthesiser could not be created";
      return false;
    }
    fontId = fluid_synth_sfload(synth, soundFont.c_str(), 1);
    if (fontId == FLUID_FAILED) {
      if (error) *error = "SoundFont could not be loaded: " + soundFont;
      return false;
    }
    return true;
  }
  ~Impl() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

FluidRenderer::FluidRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FluidRenderer::~FluidRenderer() = default;

std::unique_ptr<FluidRenderer> FluidRenderer::Create(const std::string& soundFontPath, std::string* error) {
  SilenceFluidLog();
  auto impl = std::make_unique<Impl>();
  impl->settings = new_fluid_settings();
  if (!impl->settings) {
    if (error) *error = "FluidSynth settings could not be created";
    return nullptr;
  }
  // The settings must be in place before NewSynth, because the synthesiser is created from them.
  fluid_settings_setnum(impl->settings, "synth.sample-rate", kSampleRate);
  fluid_settings_setnum(impl->settings, "synth.gain", 0.5);
  fluid_settings_setint(impl->settings, "synth.polyphony", 128);
  fluid_settings_setint(impl->settings, "synth.reverb.active", 1);
  fluid_settings_setint(impl->settings, "synth.chorus.active", 1);
  fluid_settings_setint(impl->settings, "synth.cpu-cores", 1);
  fluid_settings_setint(impl->settings, "synth.midi-channels", 16);
  impl->soundFont = soundFontPath;
  // On failure the Impl is destroyed here, which frees the settings and any synthesiser.
  if (!impl->NewSynth(error)) return nullptr;
  return std::unique_ptr<FluidRenderer>(new FluidRenderer(std::move(impl)));
}

StereoBuffer FluidRenderer::RenderBlock(const NoteSequence& before, const NoteSequence& block, int bpm) {
  if (!impl_->NewSynth(nullptr)) return {};
  fluid_synth_t* synth = impl_->synth;

  const double framesPerBeat = 60.0 / bpm * kSampleRate;
  // The render starts at the longer of the block's pickup and up to 8 beats of the preceding
  // sequence. With a 16-beat predecessor and a 1-beat pickup, startBeat is -8, so block beat 0
  // falls at frame 8 * framesPerBeat.
  const double startBeat = -std::max(block.pickupBeats, std::min(kPrerollBeats, before.lengthBeats));
  auto frameOf = [&](double beat) { return std::llround((beat - startBeat) * framesPerBeat); };

  // Channel set-up: the block's own channels win over the predecessor's.
  for (const NoteSequence* seq : {&before, &block}) {
    // Runs over before and then block, so a channel both define ends with the block's program and
    // controller values (CC 7 volume, 10 pan, 91 reverb, 93 chorus).
    for (const auto& ch : seq->channels) {
      fluid_synth_program_select(synth, ch.channel, impl_->fontId, ch.bank, ch.program);
      fluid_synth_cc(synth, ch.channel, 7, ch.volume);
      fluid_synth_cc(synth, ch.channel, 10, ch.pan);
      fluid_synth_cc(synth, ch.channel, 91, ch.reverb);
      fluid_synth_cc(synth, ch.channel, 93, ch.chorus);
    }
  }

  std::vector<TimedEvent> events;
  auto addNotes = [&](const NoteSequence& seq, double shift) {
    for (const auto& note : seq.notes) {
      // The predecessor's notes are shifted by its length so that it ends at beat 0. Notes
      // starting before startBeat are dropped; a kept note may still end inside the block.
      const double beat = note.beat + shift;
      if (beat < startBeat) continue;
      events.push_back({frameOf(beat), 1, note.channel, note.key, note.velocity});
      events.push_back({frameOf(beat + note.length), 0, note.channel, note.key, 0});
    }
  };
  addNotes(before, -before.lengthBeats);
  addNotes(block, 0.0);
  std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
  });

  const long long windowStart = frameOf(-block.pickupBeats);
  const long long totalFrames = frameOf(block.lengthBeats);
  std::vector<float> left(totalFrames), right(totalFrames);
  long long position = 0;
  size_t next = 0;
  // Applies every event due at the current frame, then renders up to the next event's frame, so
  // each note starts on its exact frame. Events at or beyond totalFrames are never sent.
  while (position < totalFrames) {
    while (next < events.size() && events[next].frame <= position) {
      const TimedEvent& e = events[next++];
      if (e.order == 1) {
        fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
      } else {
        fluid_synth_noteoff(synth, e.channel, e.key);
      }
    }
    long long until = next < events.size() ? std::min(events[next].frame, totalFrames) : totalFrames;
    // Guarantees at least one frame of progress on each pass.
    if (until <= position) until = position + 1;
    fluid_synth_write_float(synth, static_cast<int>(until - position), left.data(), position, 1, right.data(),
                            position, 1);
    position = until;
  }

  StereoBuffer out;
  // Drops the pre-roll before the pickup, so frames counts the pickup plus the block's length.
  const long long frames = totalFrames - windowStart;
  out.Resize(static_cast<size_t>(std::max<long long>(0, frames)));
  for (long long i = 0; i < frames; ++i) {
    out.samples[2 * i] = left[windowStart + i];
    out.samples[2 * i + 1] = right[windowStart + i];
  }
  return out;
}

}  // namespace contentgen
