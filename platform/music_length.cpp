// MP3s decoded by libmpg123 with the settings SDL_mixer uses, so that the samples counted here
// are the samples the window plays.
#include "music_length.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "kit_system.h"

namespace kit {

namespace {

struct Source {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t pos;
};

ssize_t ReadSource(void* handle, void* buffer, size_t n) {
    auto* s = static_cast<Source*>(handle);
    std::size_t count = std::min(n, s->size - s->pos);
    std::memcpy(buffer, s->bytes + s->pos, count);
    s->pos += count;
    return static_cast<ssize_t>(count);
}

off_t SeekSource(void* handle, off_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    off_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<off_t>(s->pos)
                                      : static_cast<off_t>(s->size);
    off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(s->size)) return -1;
    s->pos = static_cast<std::size_t>(to);
    return to;
}

// A decoder set up as SDL_mixer sets up its own: any rate, mono or stereo, the encodings it can
// take, reading through callbacks (which lets libmpg123 seek for the LAME tag's gapless figures).
class Decoder {
public:
    Decoder(const std::vector<std::uint8_t>& bytes, bool s16Only) : source_{bytes.data(), bytes.size(), 0} {
        static const bool initialised = mpg123_init() == MPG123_OK;
        int error = 0;
        handle_ = initialised ? mpg123_new(nullptr, &error) : nullptr;
        if (!handle_) return;
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        const int encodings = s16Only
                                  ? MPG123_ENC_SIGNED_16
                                  : MPG123_ENC_SIGNED_8 | MPG123_ENC_UNSIGNED_8 | MPG123_ENC_SIGNED_16 |
                                        MPG123_ENC_UNSIGNED_16 | MPG123_ENC_SIGNED_32 | MPG123_ENC_FLOAT_32;
        bool ok = mpg123_replace_reader_handle(handle_, ReadSource, SeekSource, nullptr) == MPG123_OK &&
                  mpg123_format_none(handle_) == MPG123_OK;
        for (size_t i = 0; ok && i < rateCount; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, encodings);
        ok = ok && mpg123_open_handle(handle_, &source_) == MPG123_OK && UpdateFormat();
        if (!ok) {
            mpg123_delete(handle_);
            handle_ = nullptr;
        }
    }
    ~Decoder() {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool Ok() const { return handle_ != nullptr; }
    long Rate() const { return rate_; }
    int Channels() const { return channels_; }

    // Reads on to the end, handing every block of samples to `take(data, bytes, frameBytes)`, in
    // blocks of the size SDL_mixer asks for. Like SDL_mixer, stops at the first decoding error
    // with what came before it.
    template <class Take>
    void Run(Take take) {
        unsigned char buffer[1024 * 2 * 2];
        for (;;) {
            size_t amount = 0;
            int result = mpg123_read(handle_, buffer, sizeof buffer, &amount);
            if (amount > 0 && result != MPG123_NEW_FORMAT) take(buffer, amount, frameBytes_);
            if (result == MPG123_NEW_FORMAT) {
                if (!UpdateFormat()) return;
            } else if (result != MPG123_OK) {
                return;  // MPG123_DONE, or an error
            }
        }
    }

private:
    bool UpdateFormat() {
        int encoding = 0;
        if (mpg123_getformat(handle_, &rate_, &channels_, &encoding) != MPG123_OK || rate_ <= 0 ||
            channels_ <= 0)
            return false;
        frameBytes_ = mpg123_encsize(encoding) * channels_;
        return frameBytes_ > 0;
    }

    Source source_;
    mpg123_handle* handle_ = nullptr;
    long rate_ = 0;
    int channels_ = 0;
    int frameBytes_ = 0;
};

struct Identity {
    std::string path;
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t size;
    std::int64_t mtimeNs;
    bool operator<(const Identity& o) const {
        return std::tie(path, device, inode, size, mtimeNs) <
               std::tie(o.path, o.device, o.inode, o.size, o.mtimeNs);
    }
};

std::map<Identity, std::int64_t> lengths;

void PutLe(std::vector<std::uint8_t>* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::int64_t Mp3PlayingNs(const char* path, const std::vector<std::uint8_t>& bytes) {
    const KitFileFacts st = path ? KitFileFactsOf(path) : KitFileFacts{};
    bool known = st.exists;
    Identity id{known ? path : "", st.device, st.inode, st.size, st.modifiedNs};
    if (known) {
        auto found = lengths.find(id);
        if (found != lengths.end()) return found->second;
    }
    Decoder decoder(bytes, false);
    if (!decoder.Ok()) return -1;
    std::int64_t frames = 0;
    long rate = decoder.Rate();
    decoder.Run([&](const unsigned char*, size_t amount, int frameBytes) {
        frames += static_cast<std::int64_t>(amount / frameBytes);
    });
    // Rounded up: the piece still sounds during the nanosecond its last sample starts in.
    std::int64_t ns = frames > 0 ? (frames * 1'000'000'000 + rate - 1) / rate : -1;
    if (known) lengths[id] = ns;
    return ns;
}

bool Mp3AsWavAtRate(const std::vector<std::uint8_t>& mp3, int rate, std::vector<std::uint8_t>* wav) {
    Decoder decoder(mp3, true);
    if (!decoder.Ok() || decoder.Rate() == rate) return false;
    const long from = decoder.Rate();
    const int channels = decoder.Channels();
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels),
                                                 static_cast<int>(from), AUDIO_S16SYS, 2, rate);
    if (!stream) return false;
    std::int64_t frames = 0;
    bool ok = true;
    decoder.Run([&](const unsigned char* data, size_t amount, int frameBytes) {
        frames += static_cast<std::int64_t>(amount / frameBytes);
        ok = ok && SDL_AudioStreamPut(stream, data, static_cast<int>(amount)) == 0;
    });
    // The converter holds back the last few milliseconds until more input follows, and its flush
    // gives up part of them: silence after the piece carries them out, then the output is cut to
    // the piece's own length.
    std::vector<std::int16_t> silence(static_cast<std::size_t>(from / 10 + 64) * channels);
    ok = ok && frames > 0 &&
         SDL_AudioStreamPut(stream, silence.data(),
                            static_cast<int>(silence.size() * sizeof(std::int16_t))) == 0 &&
         SDL_AudioStreamFlush(stream) == 0;
    const std::int64_t outFrames = (frames * rate + from / 2) / from;
    const std::int64_t dataBytes = outFrames * 4;
    ok = ok && dataBytes < (std::int64_t{1} << 31);
    if (ok) {
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(44 + dataBytes));
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        PutLe(&out, static_cast<std::uint32_t>(36 + dataBytes), 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutLe(&out, 16, 4);
        PutLe(&out, 1, 2);  // PCM
        PutLe(&out, 2, 2);
        PutLe(&out, static_cast<std::uint32_t>(rate), 4);
        PutLe(&out, static_cast<std::uint32_t>(rate) * 4, 4);
        PutLe(&out, 4, 2);
        PutLe(&out, 16, 2);
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        PutLe(&out, static_cast<std::uint32_t>(dataBytes), 4);
        out.resize(static_cast<std::size_t>(44 + dataBytes));
        std::size_t at = 44, end = out.size();
        while (at < end) {
            int got = SDL_AudioStreamGet(stream, out.data() + at,
                                         static_cast<int>(std::min<std::size_t>(end - at, 1 << 16)));
            if (got <= 0) break;
            at += static_cast<std::size_t>(got);
        }
        // Short of the length only if the converter gave less than promised: the rest is silence.
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), 0);
        *wav = std::move(out);
    }
    SDL_FreeAudioStream(stream);
    return ok;
}

Mix_Music* Mp3AtMixerRate(const std::vector<std::uint8_t>& mp3, std::vector<std::uint8_t>* wav) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels) || !Mp3AsWavAtRate(mp3, rate, wav)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(wav->data(), static_cast<int>(wav->size()));
    return rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
}

void FrameMusicClock::Start(Mix_Music* music, const char* path, const std::vector<std::uint8_t>& bytes,
                            bool loop) {
    // An MP3 lasts as long as its decoded samples; SDL_mixer's duration is only an estimate for it.
    // A looping piece never ends, so it is not decoded.
    std::int64_t ns = !loop && Mix_GetMusicType(music) == MUS_MP3 ? Mp3PlayingNs(path, bytes) : -1;
    double seconds = ns < 0 ? Mix_MusicDuration(music) : 0;
    durationNs_ = ns >= 0 ? ns : seconds > 0 ? std::llround(seconds * 1e9) : 0;
    startNs_ = clockNs_;
}

}  // namespace kit
