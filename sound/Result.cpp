/*
 * Maps each Result code to the fixed message shown to the user. The strings are literals with
 * static storage, so callers may keep the returned pointer for as long as they like and never free
 * it.
 */
#include "sound/Result.h"

namespace sound {

const char* ErrorString(Result result) {
  // With no default label, a compiler's switch warnings can point out any enumerator that lacks a
  // case, which keeps every code in kAllResults matched to a text.
  switch (result) {
    case Result::Ok: return "No errors.";
    case Result::InvalidParam: return "An invalid parameter was passed to this function.";
    case Result::InvalidHandle: return "An invalid object handle was used.";
    case Result::NotInitialized: return "The sound system has not been initialized.";
    case Result::AlreadyInitialized: return "This can only be changed before the sound system is initialized.";
    case Result::Format: return "Unsupported or unrecognized sound format.";
    case Result::FileNotFound: return "The sound file could not be found or opened.";
    case Result::FileBad: return "Error decoding the sound data; it may be damaged.";
    case Result::Memory: return "Not enough memory or resources.";
    case Result::OutputInit: return "The sound output could not be started.";
    case Result::NoDevice: return "No sound device was found.";
    case Result::InvalidDriver: return "The selected sound driver does not exist.";
    case Result::Unsupported: return "This operation is not supported here.";
    case Result::ChannelAlloc: return "No free channel is left to play the sound.";
    case Result::DspUnknownType: return "Unknown effect type.";
    case Result::DspTooMany: return "Too many effect units in one chain.";
    case Result::NotUserSound: return "The sound is not a user-created buffer.";
    case Result::Recording: return "The recording input could not be used.";
    case Result::CommandQueueFull: return "The mixer is not keeping up with the changes requested.";
    case Result::Internal: return "An internal error occurred in the sound system.";
  }
  // Reached only for an integer cast to Result that names no enumerator.
  return "Unknown error.";
}

}  // namespace sound
