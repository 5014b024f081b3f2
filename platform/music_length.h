// MP3 music as the window hears it: its exact decoded length for the headless clock, and pieces
// whose own rate differs from the mixer's converted whole, so that none of their end is lost.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _Mix_Music Mix_Music;

namespace kit {

// How long the MP3 plays, from the samples SDL_mixer's decoder (libmpg123, set up as SDL_mixer
// sets it up) gives for it: the encoder's delay and padding left out where a LAME tag names them,
// every frame counted where none does, tags of any size skipped. -1 if nothing decodes. Figures
// are kept by path and file identity (device, inode, size, modification time).
std::int64_t Mp3PlayingNs(const char* path, const std::vector<std::uint8_t>& bytes);

// For an MP3 whose sample rate is not `rate`: the whole piece decoded and converted to a 16-bit
// stereo WAV at `rate`, exactly as long as the original. SDL_mixer's own conversion drops up to
// a few dozen milliseconds at the end of such a piece. False (and `wav` untouched) when the piece
// is at `rate` already or cannot be decoded.
bool Mp3AsWavAtRate(const std::vector<std::uint8_t>& mp3, int rate, std::vector<std::uint8_t>* wav);

// Whether the piece started last still plays, decided on a clock of frames and waits from the
// piece's decoded length rather than by the sound device: the same answer at the same frame on
// every run of the same input, however the device keeps time.
class FrameMusicClock {
public:
    void Reset() { *this = FrameMusicClock{}; }
    void Advance(std::int64_t ns) { clockNs_ += ns; }
    void Start(Mix_Music* music, const char* path, const std::vector<std::uint8_t>& bytes, bool loop);
    bool Playing(bool loop) const { return loop || clockNs_ - startNs_ < durationNs_; }

private:
    std::int64_t clockNs_ = 0, startNs_ = 0, durationNs_ = 0;
};

// Mp3AsWavAtRate at the rate the mixer runs at, loaded as a piece of music; nullptr when the MP3
// plays as it is. `wav` receives the converted file, which must outlive the piece.
Mix_Music* Mp3AtMixerRate(const std::vector<std::uint8_t>& mp3, std::vector<std::uint8_t>* wav);

}  // namespace kit
