// Result codes of the sound system. Every operation returns one; Ok (0) is
// success. ErrorString gives the text shown to the user (error report 1013,
// 1014), so every code has one.
#pragma once

namespace sound {

enum class Result : int {
  Ok = 0,
  InvalidParam,       // a value out of its range or a null out-pointer
  InvalidHandle,      // a stale channel, or an object of another system
  NotInitialized,     // the call needs init first
  AlreadyInitialized, // the call is only allowed before init
  Format,             // bytes that are no supported sound format
  FileNotFound,       // a path that does not open
  FileBad,            // a file or buffer that breaks while decoding
  Memory,             // an allocation failed
  OutputInit,         // the output could not start (device, file)
  NoDevice,           // no sound device for output or recording
  InvalidDriver,      // a driver index that does not exist
  Unsupported,        // an operation this object or output does not offer
  ChannelAlloc,       // every software channel is busy
  DspUnknownType,     // createDSPByType with a number the table does not hold
  DspTooMany,         // an effect chain is full
  NotUserSound,       // lock/record on a sound that is not a user buffer
  Recording,          // the record driver is busy or failed
  CommandQueueFull,   // the mixer did not keep up with the changes
  Internal,           // a broken invariant; a bug
};

const char* ErrorString(Result result);

// All codes, for tests and tables.
inline constexpr Result kAllResults[] = {
    Result::Ok,          Result::InvalidParam,     Result::InvalidHandle, Result::NotInitialized,
    Result::AlreadyInitialized, Result::Format,    Result::FileNotFound,  Result::FileBad,
    Result::Memory,      Result::OutputInit,       Result::NoDevice,      Result::InvalidDriver,
    Result::Unsupported, Result::ChannelAlloc,     Result::DspUnknownType, Result::DspTooMany,
    Result::NotUserSound,  Result::Recording,     Result::CommandQueueFull,
    Result::Internal,
};

}  // namespace sound
