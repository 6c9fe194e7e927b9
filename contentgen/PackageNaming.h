// Where a package lives in the pack: the cache-relative names the program
// derives from block keys and preview texts.
//   block:   "<a>/<b>/<md5 of key+letter+"_ef">.rbf"
//   effect:  the same with the base key + "E_ef"
//   preview: "presong/<md5 of text+"N">.rbf" (styles), "+T" for tempo samples
// The md5 is the lower-case hex digest of the base text's CP949 bytes; the
// two folder numbers come from the 65599 string hash of that digest.
#pragma once

#include <string>
#include <string_view>

namespace contentgen {

std::string HashedPackagePath(std::string_view baseText);
// key: the block's key (REF_ID, else ID); letter: "S", "D", "V", "R", "F".
std::string BlockPackagePath(long long key, std::string_view letter);
std::string EffectPackagePath(long long key);
std::string StylePreviewPath(std::string_view previewText);
std::string TempoPreviewPath(std::string_view previewText);

}  // namespace contentgen
