// A piece of music as written in a .score file: header, instruments and the notes of every voice.
#pragma once

#include <string>
#include <vector>

namespace music {

enum class Wave { Pulse, Triangle, Saw, Sine, Noise };

struct Instrument {
    std::string name;
    Wave wave = Wave::Pulse;
    double duty = 0.5;                 // pulse: share of the period spent high
    double pwmDepth = 0, pwmRate = 0;  // pulse width swing (share of a period), Hz
    double attack = 0.005, decay = 0.1, sustain = 1, release = 0.05;  // seconds / level
    double fade = 0;  // seconds; > 0 makes the held level die away
    double volume = 0.3;
    double pan = 0;                                            // -1 left .. +1 right
    double vibrato = 0, vibratoRate = 5, vibratoDelay = 0.25;  // semitones, Hz, seconds
    double sweep = 0, sweepTime = 0.05;                        // pitch drop/rise in semitones over sweepTime
    double cutoff = 0;                                         // Hz of a gentle low-pass; 0 = none
    int poles = 1;
    double detune = 0;  // cents; > 0 adds a second, beating oscillator
    double echoSend = 0, reverbSend = 0;
    bool metallic = false;  // noise: short loop, pitched and hollow
};

struct Note {
    double beat = 0;  // start, in quarter-note beats from the start of the piece
    double gate = 1;  // beats the key is held (release follows)
    int pitch = 60;   // MIDI number, 60 = middle C
    double velocity = 1;
    int instrument = 0;
};

struct Score {
    std::string title;   // output name, without extension
    double tempo = 120;  // quarter notes per minute
    int meter = 4;       // beats per bar
    int bars = 0;        // length in bars; 0 = up to the last note
    bool loop = false;   // the end leads straight back into the start
    double tail = 2;     // seconds after the last release (pieces that play once)
    double reverbMix = 0.3, reverbSize = 0.8, reverbDamp = 0.4;
    double echoBeats = 0.75, echoFeedback = 0.35, echoTone = 0.5;
    std::vector<Instrument> instruments;
    std::vector<Note> notes;
    double beats = 0;  // length in beats: bars * meter, or the end of the last voice
};

// Reads a score from text; on failure returns false and describes the first error.
bool ParseScore(const std::string& text, Score* score, std::string* error);
bool LoadScore(const std::string& path, Score* score, std::string* error);

}  // namespace music
