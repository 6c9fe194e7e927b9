// Decoding ahead for a render: every distinct sound that blocks share is
// decoded once, on all cores, into 16-bit PCM WAV bytes that the export
// system then reads without decoding again. Blocks whose sound cannot be
// decoded, or that would pass the memory budget, keep their encoded bytes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "export/SoundBlockSource.h"

namespace exporting {

inline constexpr std::size_t kDecodeBudgetBytes = std::size_t{1} << 30;

// PCM16 WAV bytes of an encoded sound, or null when it cannot be decoded.
sound::SharedBytes DecodeToWav(std::string_view encoded);
inline sound::SharedBytes DecodeToWav(const sound::SharedBytes& encoded) {
  return encoded ? DecodeToWav(std::string_view(reinterpret_cast<const char*>(encoded->data()), encoded->size()))
                 : nullptr;
}

// Decodes every buffer of `encoded` (distinct) on `threads` threads. An entry
// stays null when it cannot be decoded or would pass the budget.
std::vector<sound::SharedBytes> DecodeAll(const std::vector<std::string_view>& encoded, unsigned threads,
                                          std::size_t budgetBytes = kDecodeBudgetBytes);

// Replaces each block's bytes by the decoded form (one per distinct buffer).
void DecodeSharedOnce(std::vector<SoundBlock>& blocks, unsigned threads,
                      std::size_t budgetBytes = kDecodeBudgetBytes);

}  // namespace exporting
