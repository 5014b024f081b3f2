// LAME's tag in the first frame of an MP3 records how many samples the encoder added at the
// start (delay) and at the end (padding); gapless players skip them.
#pragma once

#include <string>

namespace music {

// Adds `before` to the delay and `after` to the padding and re-seals the tag's checksum.
bool AddGaplessTrim(const std::string& path, int before, int after, std::string* error);

}  // namespace music
