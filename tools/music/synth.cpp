/*
 * Turns a score into 16-bit stereo samples at a common loudness and saves them as WAV. Render
 * sizes a mix, lets RenderNote add every note to its dry sides and effect sends, runs the echo and
 * the reverb over the sends, and then scales the sum. Oscillators, filters and delay lines carry
 * state from one frame to the next, so frames have to be computed in order. In a loop, whatever
 * runs past the end is added at the start, so that the seam is not heard.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit_system.h"

namespace music {

// 2^x from a Taylor series of e^(x ln 2) on the fraction; libm's pow may differ between systems.
double Pow2(double x) {
    // The whole part goes into the exponent, exactly, and the series sees just the fraction: -0.75
    // splits into -1 and 0.25. That keeps y below ln 2, where 16 terms are plenty.
    double whole = std::floor(x);
    double y = (x - whole) * 0.69314718055994530942;
    double term = 1, sum = 1;
    for (int k = 1; k < 16; ++k) {
        term *= y / k;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

// sin(2 pi phase), series on [-pi/2, pi/2] after folding.
double Sin2Pi(double phase) {
    phase -= std::floor(phase);  // 0 .. 1
    // Folding keeps the series short: 0.6 becomes minus the sine at 0.1, and 0.3 becomes the sine
    // at 0.2.
    if (phase > 0.5) return -Sin2Pi(phase - 0.5);
    if (phase > 0.25) phase = 0.5 - phase;  // sin(pi - x) = sin(x)
    double x = phase * 6.28318530717958647692, x2 = x * x;
    double term = x, sum = x;
    for (int k = 1; k < 9; ++k) {
        term *= -x2 / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

namespace {

// Correction for a jump at phase 0, reaching one sample to either side and zero elsewhere; t is
// the phase and dt its step per sample. It rounds off the hard edges of pulse and saw, which would
// otherwise alias.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Share of the distance to the input that a low-pass moves per sample. It stays below 1 for any
// positive cutoff, so the filter cannot overshoot.
double OnePoleCoefficient(double cutoff) {
    double w = 6.28318530717958647692 * cutoff / kSampleRate;
    return w / (1 + w);
}

long SecondsToFrames(double seconds) {
    return static_cast<long>(std::floor(seconds * kSampleRate + 0.5));
}

// One oscillator; its phase starts at 0 on every note, so a note sounds the same wherever it falls.
struct Oscillator {
    double phase = 0;
    // Must not be 0: the register would then feed itself zeros for good.
    unsigned lfsr = 1;
    double noiseClock = 0, noiseOut = 1;

    double Next(const Instrument& in, double freq, double duty) {
        double dt = freq / kSampleRate;
        double v = 0;
        switch (in.wave) {
        case Wave::Pulse: {
            // Phase counted from the falling edge, so that the same correction serves both edges.
            double fall = phase - duty;
            if (fall < 0) fall += 1;
            // The last term removes the constant offset of an uneven pulse: with duty 0.25 the
            // mean is 0.25 - 0.75 = -0.5, and 2 * 0.25 - 1 is the same -0.5.
            v = (phase < duty ? 1 : -1) + PolyBlep(phase, dt) - PolyBlep(fall, dt) - (2 * duty - 1);
            break;
        }
        case Wave::Triangle:
            // Starts at +1 and reaches -1 at half the period. It has corners but no jumps, so it
            // needs no edge correction.
            v = 4 * std::fabs(phase - 0.5) - 1;
            break;
        case Wave::Saw:
            v = 2 * phase - 1 - PolyBlep(phase, dt);
            break;
        case Wave::Sine:
            v = Sin2Pi(phase);
            break;
        case Wave::Noise: {
            // 15-bit shift register clocked at 16 times the note frequency.
            noiseClock += 16 * dt;
            while (noiseClock >= 1) {
                noiseClock -= 1;
                // The tap chosen for the feedback decides how soon the pattern repeats.
                unsigned bit = (lfsr ^ (lfsr >> (in.metallic ? 6 : 1))) & 1;
                lfsr = (lfsr >> 1) | (bit << 14);
                noiseOut = (lfsr & 1) ? 1 : -1;
            }
            v = noiseOut;
            break;
        }
        }
        phase += dt;
        phase -= std::floor(phase);
        return v;
    }
};

struct Mix {
    long frames = 0;
    bool loop = false;
    std::vector<double> left, right, echo, reverb;  // dry mix and mono effect sends

    void Resize(long n) {
        frames = n;
        left.assign(n, 0);
        right.assign(n, 0);
        echo.assign(n, 0);
        reverb.assign(n, 0);
    }
    // Index of a frame; a loop wraps what runs past its end round to its start.
    long At(long i) const { return loop ? i % frames : i; }
};

double NoteSeconds(const Score& score, const Note& note) {
    return note.gate * 60 / score.tempo;
}

// Adds one note to the mix and never overwrites, so overlapping notes sum up.
void RenderNote(const Score& score, const Note& note, Mix* mix) {
    const Instrument& in = score.instruments[note.instrument];
    double gate = NoteSeconds(score, note);
    long start = SecondsToFrames(note.beat * 60 / score.tempo);
    long frames = SecondsToFrames(gate + in.release);
    double base = 440 * Pow2((note.pitch - 69) / 12.0);
    double detuneRatio = Pow2(in.detune / 1200);
    double filter = in.cutoff > 0 ? OnePoleCoefficient(in.cutoff) : 0;
    // A factor per frame: after `fade` seconds the held level has fallen to about 1/e, or 37
    // percent.
    double fadeStep = in.fade > 0 ? 1 - 1 / (in.fade * kSampleRate) : 1;
    double level = note.velocity * in.volume;
    // Panning lowers the far side and leaves the near one full; in the middle both are full.
    double gainL = in.pan > 0 ? 1 - in.pan : 1;
    double gainR = in.pan < 0 ? 1 + in.pan : 1;
    Oscillator a, b;
    double low1 = 0, low2 = 0, fadeLevel = 1, releaseFrom = -1;
    for (long i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // Envelope: attack, decay to sustain, optional fade while held, linear release.
        double env;
        if (t < in.attack)
            env = t / in.attack;
        else if (t < in.attack + in.decay)
            env = 1 - (1 - in.sustain) * (t - in.attack) / in.decay;
        else
            env = in.sustain;
        if (t >= in.attack) fadeLevel *= fadeStep;
        env *= fadeLevel;
        if (t >= gate) {
            // The release starts from the level reached when the key goes up, even in the middle
            // of the attack, so there is no step.
            if (releaseFrom < 0) releaseFrom = env;
            env = in.release > 0 ? releaseFrom * (1 - (t - gate) / in.release) : 0;
            if (env < 0) env = 0;
        }

        double semis = 0;
        // Begins `sweep` semitones away from the note and closes in on it in a straight line.
        if (in.sweep != 0 && t < in.sweepTime) semis += in.sweep * (1 - t / in.sweepTime);
        if (in.vibrato != 0 && t > in.vibratoDelay) {
            double ramp = std::min(1.0, (t - in.vibratoDelay) / 0.3);
            semis += in.vibrato * ramp * Sin2Pi(in.vibratoRate * (t - in.vibratoDelay));
        }
        double freq = semis != 0 ? base * Pow2(semis / 12) : base;
        double duty = in.duty;
        if (in.pwmDepth != 0) duty += in.pwmDepth * Sin2Pi(in.pwmRate * t);
        duty = std::clamp(duty, 0.05, 0.95);

        double v = a.Next(in, freq, duty);
        if (in.detune != 0) v = 0.5 * (v + b.Next(in, freq * detuneRatio, duty));
        if (in.cutoff > 0) {
            low1 += filter * (v - low1);
            low2 += filter * (low1 - low2);
            v = in.poles == 2 ? low2 : low1;
        }

        v *= env * level;
        long at = mix->At(start + i);
        // Reached only when the piece does not loop, since a loop's index has been wrapped into
        // range.
        if (at >= mix->frames) break;
        mix->left[at] += v * gainL;
        mix->right[at] += v * gainR;
        mix->echo[at] += v * in.echoSend;
        mix->reverb[at] += v * in.reverbSend;
    }
}

// A delay line that bounces between the two sides, darker on every return.
class Echo {
public:
    // A delay of at least one frame keeps the buffers from being empty. A tone of 1 leaves the
    // returns undamped, and lower values darken them.
    Echo(long delay, double feedback, double tone)
        : left_(std::max(1L, delay), 0),
          right_(std::max(1L, delay), 0),
          feedback_(feedback),
          tone_(std::clamp(tone, 0.01, 1.0)) {}

    void Process(double in, double* outL, double* outR) {
        double l = left_[pos_], r = right_[pos_];
        lowL_ += tone_ * (l - lowL_);
        lowR_ += tone_ * (r - lowR_);
        // The input enters on the left, and each side feeds the other: a sound returns on the left
        // after one delay and on the right after two, weakened by the feedback.
        left_[pos_] = in + feedback_ * lowR_;
        right_[pos_] = feedback_ * lowL_;
        if (++pos_ == left_.size()) pos_ = 0;
        *outL = l;
        *outR = r;
    }

private:
    std::vector<double> left_, right_;
    double feedback_, tone_, lowL_ = 0, lowR_ = 0;
    size_t pos_ = 0;
};

// A small hall after Schroeder: parallel damped combs into allpasses, one set per side.
class Reverb {
public:
    // Size 0.8 gives a feedback of 0.924 and size 1 gives 0.98, still below 1, so the hall dies
    // away.
    Reverb(double size, double damp) : feedback_(0.7 + 0.28 * size), damp_(damp) {
        static const int combs[] = {1116, 1188, 1277, 1356, 1422, 1557};
        static const int passes[] = {556, 441, 341};
        for (int side = 0; side < 2; ++side) {
            // The right side's lines are 23 frames longer, 1139 against 1116 for the first, so the
            // two sides differ and the hall sounds wide.
            for (int n : combs) comb_[side].push_back({std::vector<double>(n + 23 * side, 0), 0, 0});
            for (int n : passes) pass_[side].push_back({std::vector<double>(n + 23 * side, 0), 0, 0});
        }
    }

    void Process(double in, double* outL, double* outR) {
        for (int side = 0; side < 2; ++side) {
            double out = 0;
            for (Line& c : comb_[side]) {
                double y = c.buf[c.pos];
                // The low-pass sits inside the feedback path, so high tones fade faster with every
                // round; more damp means darker.
                c.low = y * (1 - damp_) + c.low * damp_;
                c.buf[c.pos] = in * 0.1 + c.low * feedback_;
                if (++c.pos == c.buf.size()) c.pos = 0;
                out += y;
            }
            // The allpasses run one after another and blur the combs' separate returns.
            for (Line& p : pass_[side]) {
                double y = p.buf[p.pos];
                p.buf[p.pos] = out + y * 0.5;
                if (++p.pos == p.buf.size()) p.pos = 0;
                out = y - out;
            }
            *(side == 0 ? outL : outR) = out;
        }
    }

private:
    struct Line {
        std::vector<double> buf;
        size_t pos;
        double low;
    };
    std::vector<Line> comb_[2], pass_[2];
    double feedback_, damp_;
};

}  // namespace

Audio Render(const Score& score) {
    Mix mix;
    mix.loop = score.loop;
    long bodyFrames = SecondsToFrames(score.beats * 60 / score.tempo);
    if (score.loop) {
        // Exactly the body: releases and echoes wrap round and do not lengthen it.
        mix.Resize(bodyFrames);
    } else {
        long end = bodyFrames;
        for (const Note& n : score.notes) {
            // Start and length are rounded separately, just as in RenderNote, so the last note
            // fits to the frame.
            long noteEnd = SecondsToFrames(n.beat * 60 / score.tempo) +
                           SecondsToFrames(NoteSeconds(score, n) + score.instruments[n.instrument].release);
            end = std::max(end, noteEnd);
        }
        mix.Resize(end + SecondsToFrames(score.tail));
    }
    for (const Note& n : score.notes) RenderNote(score, n, &mix);

    // Effects. A loop runs them twice round, keeping the second pass, so its start already
    // carries the echoes and hall of its own end.
    Echo echo(SecondsToFrames(score.echoBeats * 60 / score.tempo), score.echoFeedback, score.echoTone);
    Reverb reverb(score.reverbSize, score.reverbDamp);
    std::vector<double> left = mix.left, right = mix.right;
    int passes = score.loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        bool keep = pass == passes - 1;
        for (long i = 0; i < mix.frames; ++i) {
            double el, er, rl, rr;
            echo.Process(mix.echo[i], &el, &er);
            reverb.Process(mix.reverb[i], &rl, &rr);
            if (keep) {
                // Added on the second pass of a loop; the first just fills the delay lines.
                left[i] += el + score.reverbMix * rl;
                right[i] += er + score.reverbMix * rr;
            }
        }
    }
    if (!score.loop) {
        // The hall's last whisper is cut off smoothly rather than with a click.
        long fade = std::min(mix.frames, SecondsToFrames(0.05));
        for (long i = 0; i < fade; ++i) {
            // Runs backwards from the end: the last frame is multiplied by 0 and earlier ones by
            // more.
            double g = static_cast<double>(i) / fade;
            left[mix.frames - 1 - i] *= g;
            right[mix.frames - 1 - i] *= g;
        }
    }

    double sum = 0, peak = 0;
    for (long i = 0; i < mix.frames; ++i) {
        sum += left[i] * left[i] + right[i] * right[i];
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    double rms = std::sqrt(sum / (2.0 * std::max(1L, mix.frames)));
    // Silence has no level to scale, so it keeps a gain of 1.
    double gain = rms > 0 ? kTargetRms / rms : 1;
    // The peak limit wins over the loudness target, so a piece with sharp peaks comes out quieter
    // than the target.
    if (peak * gain > kPeakLimit) gain = kPeakLimit / peak;

    Audio audio;
    audio.samples.resize(2 * mix.frames);
    for (long i = 0; i < mix.frames; ++i) {
        for (int side = 0; side < 2; ++side) {
            double v = std::floor((side ? right[i] : left[i]) * gain * 32767 + 0.5);
            audio.samples[2 * i + side] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return audio;
}

bool WriteWav(const std::string& path, const Audio& audio) {
    std::string wav;
    auto u32 = [&](std::uint32_t v) {
        // Written byte by byte, lowest first, as WAV requires on any machine.
        for (int shift = 0; shift < 32; shift += 8) wav += static_cast<char>(v >> shift & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        wav += static_cast<char>(v & 0xFF);
        wav += static_cast<char>(v >> 8);
    };
    std::uint32_t bytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    wav.reserve(44 + bytes);
    wav += "RIFF";
    // The size leaves out the first 8 of the 44 header bytes.
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(kSampleRate);
    // Bytes per second: two channels of two bytes each.
    u32(kSampleRate * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(bytes);
    for (std::int16_t s : audio.samples) u16(static_cast<std::uint16_t>(s));
    // Whole or not at all: a full disk leaves no cut WAV for the encoder to take.
    return KitWriteWholeFile(path, wav, nullptr);
}

}  // namespace music
