// Score reader. A score is line based: directives start in column 0, the notes of a voice
// follow its `voice` line on indented lines in a small MML:
//   c d e f g a b   notes, then + (sharp) or - (flat), a length (4 = quarter) and dots;
//   ^8 ties another length on;  r rest;  o4 octave;  > up  < down;  l8 default length;
//   v70 velocity in percent;  q6 hold 6/8 of each length;  k-2 transpose in semitones;
//   [c e g]2 chord;  (...)3 repeat;  $name a `define`;  | bar line (checked);  @name instrument.
#include "score.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace music {
namespace {

// Strips blanks, tabs and the carriage return of a CRLF line from both ends. Text made of nothing
// else gives an empty string, which is how ParseScore recognises a blank line.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The whole string has to be a number: "0.5" passes, while "0.5x" stops strtod early and counts as
// a word. The empty string is refused first, since strtod would stop at its end and look
// successful.
bool ToNumber(const std::string& s, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

// key=value settings of an `inst`, `reverb` or `echo` line.
bool ReadSettings(std::istringstream& in, std::map<std::string, double>* values,
                  std::map<std::string, std::string>* words, std::string* error) {
    // Takes what is left of the line, item by item, and sorts it by the look of the value: numbers
    // into one map, everything else into the other. The caller decides which keys are known. A key
    // given twice with numbers keeps the later one.
    std::string item;
    while (in >> item) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            *error = "expected key=value, got '" + item + "'";
            return false;
        }
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        double number;
        if (ToNumber(value, &number))
            (*values)[key] = number;
        else
            (*words)[key] = value;
    }
    return true;
}

// The stream stands just after the instrument's name. Only `wave` may have a word as its value, so
// `a=fast` is refused here as an unknown word setting, and `wave=1` fails further down because it
// lands among the numbers.
bool ReadInstrument(std::istringstream& in, Instrument* inst, std::string* error) {
    std::map<std::string, double> v;
    std::map<std::string, std::string> w;
    if (!ReadSettings(in, &v, &w, error)) return false;
    for (auto& [key, value] : w) {
        if (key != "wave") {
            *error = "unknown word setting '" + key + "'";
            return false;
        }
        static const std::map<std::string, Wave> waves = {
            {"pulse", Wave::Pulse}, {"square", Wave::Pulse}, {"triangle", Wave::Triangle},
            {"saw", Wave::Saw},     {"sine", Wave::Sine},    {"noise", Wave::Noise}};
        auto it = waves.find(value);
        if (it == waves.end()) {
            *error = "unknown wave '" + value + "'";
            return false;
        }
        inst->wave = it->second;
    }
    // Each setting name points at the field of this instrument that it fills, so a new numeric
    // setting needs just one more row. Settings not given keep the defaults from the struct, and
    // values are stored as written.
    const std::map<std::string, double*> fields = {{"duty", &inst->duty},
                                                   {"pwm", &inst->pwmDepth},
                                                   {"pwmrate", &inst->pwmRate},
                                                   {"a", &inst->attack},
                                                   {"d", &inst->decay},
                                                   {"s", &inst->sustain},
                                                   {"r", &inst->release},
                                                   {"fade", &inst->fade},
                                                   {"vol", &inst->volume},
                                                   {"pan", &inst->pan},
                                                   {"vib", &inst->vibrato},
                                                   {"vibrate", &inst->vibratoRate},
                                                   {"vibdelay", &inst->vibratoDelay},
                                                   {"sweep", &inst->sweep},
                                                   {"sweeptime", &inst->sweepTime},
                                                   {"cutoff", &inst->cutoff},
                                                   {"detune", &inst->detune},
                                                   {"echo", &inst->echoSend},
                                                   {"reverb", &inst->reverbSend}};
    for (auto& [key, value] : v) {
        if (key == "poles") {
            // Any value from 2 up means two filter stages and anything below means one, the two
            // cases RenderNote tells apart.
            inst->poles = value >= 2 ? 2 : 1;
        } else if (key == "metal") {
            inst->metallic = value != 0;
        } else if (auto it = fields.find(key); it != fields.end()) {
            *it->second = value;
        } else {
            *error = "unknown setting '" + key + "'";
            return false;
        }
    }
    return true;
}

// Turns one voice's MML into notes.
class VoiceReader {
public:
    // The map of defines is kept by reference, so it has to outlive the reader. Notes are appended
    // to the score directly, with no copy held here.
    VoiceReader(Score* score, int instrument, const std::map<std::string, std::string>& defines)
        : score_(score), instrument_(instrument), defines_(defines) {}

    // Defines are expanded first, so the loop sees plain MML and moves one cursor, pos_, through
    // it. Each branch steps over its own character and lets the helpers read the rest. Notes and
    // rests advance beat_; the other commands change settings that hold until changed again.
    bool Read(const std::string& mml, std::string* error) {
        if (!Expand(mml, &text_, 0, error)) return false;
        pos_ = 0;
        std::vector<std::pair<size_t, int>> repeats;  // body start, passes still to play
        while (true) {
            SkipSpace();
            if (pos_ >= text_.size()) break;
            char c = text_[pos_];
            if (c == '(') {
                ++pos_;
                // The number of passes stands after the closing bracket, so -1 marks it as not yet
                // known. Only the place in the text is remembered, not the settings: in `(c >)2`
                // the second c sounds an octave higher.
                repeats.push_back({pos_, -1});
            } else if (c == ')') {
                ++pos_;
                if (repeats.empty()) return Fail("')' without '('", error);
                int count = ReadInt(2);
                auto& top = repeats.back();
                // With `(c d)3` the first arrival at the bracket sets 2, lowers it to 1 and jumps
                // back; the second lowers it to 0 and jumps back; the third finds 0 and goes on,
                // which makes three passes. The count is read anew on each arrival, so the cursor
                // is already past it when the repeat ends. A count of 1 or less plays the body
                // once.
                if (top.second < 0) top.second = count - 1;
                if (top.second > 0) {
                    --top.second;
                    pos_ = top.first;
                } else {
                    repeats.pop_back();
                }
            } else if (c == '|') {
                ++pos_;
                double bar = score_->meter;
                // Beats since the last bar line: at beat 6 with a meter of 4 this is 2, and the
                // bar line is refused. Lengths such as 4/12 are not exact in binary, so the sum
                // may fall a hair short of or past the line; the small slack accepts both.
                double into = beat_ - bar * static_cast<long>(beat_ / bar + 1e-9);
                if (into > 1e-9 && bar - into > 1e-9)
                    return Fail("bar line " + std::to_string(into) + " beats into a bar", error);
            } else if (c == '[') {
                ++pos_;
                if (!ReadChord(error)) return false;
            } else if (std::strchr("abcdefg", c)) {
                int pitch;
                if (!ReadPitch(&pitch, error)) return false;
                double len;
                if (!ReadLength(&len, error)) return false;
                // The note is emitted only once its length is known, because both its gate and the
                // start of the next note depend on it.
                Emit({pitch}, len);
            } else if (c == 'r') {
                ++pos_;
                double len;
                if (!ReadLength(&len, error)) return false;
                // A rest moves the time on without adding a note. At the end of a voice it still
                // counts towards the voice's length.
                beat_ += len;
            } else if (c == 'o') {
                ++pos_;
                // Without a number the octave stays as it is, whereas a bare v, q or k goes back
                // to full velocity, full hold or no transposition.
                octave_ = ReadInt(octave_);
            } else if (c == '>') {
                ++pos_;
                ++octave_;
            } else if (c == '<') {
                ++pos_;
                --octave_;
            } else if (c == 'l') {
                ++pos_;
                double len;
                // A default length cannot be taken from itself, so here a missing number is an
                // error.
                if (!ReadLength(&len, error, false)) return false;
                length_ = len;
            } else if (c == 'v') {
                ++pos_;
                velocity_ = ReadInt(100) / 100.0;
            } else if (c == 'q') {
                ++pos_;
                // Eighths of the written length: q6 gives 0.75, so a quarter note is held for 0.75
                // beats while the next still starts a full beat later.
                quantise_ = ReadInt(8) / 8.0;
            } else if (c == 'k') {
                ++pos_;
                transpose_ = ReadInt(0);
            } else if (c == '@') {
                ++pos_;
                std::string name = ReadWord();
                // Takes effect from the next note on; notes already emitted carry their own
                // instrument index.
                if (!FindInstrument(name, &instrument_)) return Fail("no instrument " + name, error);
            } else {
                return Fail(std::string("unexpected '") + c + "'", error);
            }
        }
        if (!repeats.empty()) return Fail("'(' without ')'", error);
        return true;
    }

    // Valid after Read: where the voice ends, in beats from the start of the piece. ParseScore
    // takes the longest voice for the length when no bars are given.
    double Beats() const { return beat_; }

private:
    // Copies the text and replaces each $name by its body, which may itself hold names. A name
    // runs on through letters, digits and underscores, so `$riff2` asks for riff2 and not for riff
    // followed by a length.
    bool Expand(const std::string& in, std::string* out, int depth, std::string* error) {
        // Ends the recursion when a define leads back to itself, directly or through others.
        if (depth > 8) {
            *error = "defines nest too deep";
            return false;
        }
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] != '$') {
                out->push_back(in[i]);
                continue;
            }
            size_t j = i + 1;
            while (j < in.size() && (std::isalnum(static_cast<unsigned char>(in[j])) || in[j] == '_')) ++j;
            auto it = defines_.find(in.substr(i + 1, j - i - 1));
            if (it == defines_.end()) {
                *error = "unknown define " + in.substr(i, j - i);
                return false;
            }
            // The blanks keep a body from joining its neighbours: with x defined as 4, `c$x`
            // becomes `c 4`, where the 4 stands alone and is refused, and not the quarter note c4.
            out->push_back(' ');
            if (!Expand(it->second, out, depth + 1, error)) return false;
            out->push_back(' ');
            // The loop adds one, which lands on the first character after the name.
            i = j - 1;
        }
        return true;
    }

    // Quotes up to 40 characters, starting at most 20 before the cursor, with line ends turned
    // into blanks. The text is the expanded one, so the quote can show the body of a define.
    // Returns false so that callers can hand the result straight on.
    bool Fail(const std::string& what, std::string* error) {
        size_t from = pos_ > 20 ? pos_ - 20 : 0;
        std::string near = text_.substr(from, 40);
        for (char& ch : near)
            if (ch == '\n') ch = ' ';
        *error = what + " near \"" + near + "\"";
        return false;
    }

    void SkipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Reads an optional sign and digits at the cursor. When there are no digits, or just a sign,
    // the cursor goes back to where it was and the fallback is returned, so the caller can go on
    // with the same character.
    int ReadInt(int fallback) {
        size_t start = pos_;
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) ++pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == start || (pos_ == start + 1 && !std::isdigit(static_cast<unsigned char>(text_[start])))) {
            pos_ = start;
            return fallback;
        }
        return std::atoi(text_.substr(start, pos_ - start).c_str());
    }

    std::string ReadWord() {
        size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Looks the name up among the score's instruments and leaves the index untouched when it is
    // not there.
    bool FindInstrument(const std::string& name, int* index) {
        for (size_t i = 0; i < score_->instruments.size(); ++i)
            if (score_->instruments[i].name == name) {
                *index = static_cast<int>(i);
                return true;
            }
        return false;
    }

    // The caller has checked that the cursor is on a letter from a to g, which the table lookup
    // relies on. All signs after the letter are taken here, so in `c-4` the minus makes a flat and
    // ReadLength sees just the 4.
    bool ReadPitch(int* pitch, std::string* error) {
        static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
        int p = steps[text_[pos_] - 'a'];
        ++pos_;
        while (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            p += text_[pos_] == '-' ? -1 : 1;
            ++pos_;
        }
        *pitch = 12 * (octave_ + 1) + p + transpose_;
        // In octave 4 without transposition, c is 12 * 5 + 0 = 60 and a is 69. The limits are c of
        // octave 0 and c of octave 9, tested after transposing.
        if (*pitch < 12 || *pitch > 120) return Fail("pitch out of range", error);
        return true;
    }

    // A length number (4 = quarter) with dots and ^ ties; without a number the default length.
    bool ReadLength(double* beats, std::string* error, bool allowDefault = true) {
        // Reads one length without ties; false means that a number was required and missing.
        auto one = [&](double* out) {
            // No number reads as 0, which no real length can be, so 0 stands for the default
            // length.
            int n = ReadInt(0);
            if (n <= 0) {
                if (!allowDefault) return false;
                *out = length_;
            } else {
                *out = 4.0 / n;
            }
            // Each dot adds half of what the one before added: 4 is 1 beat, 4. is 1.5 and 4.. is
            // 1.75. Dots also work on the default length.
            double dot = *out / 2;
            while (pos_ < text_.size() && text_[pos_] == '.') {
                *out += dot;
                dot /= 2;
                ++pos_;
            }
            return true;
        };
        if (!one(beats)) return Fail("length expected", error);
        // Ties add up in beats, so `2^8` gives 2 + 0.5 = 2.5, and the result stays one note with
        // one attack.
        while (pos_ < text_.size() && text_[pos_] == '^') {
            ++pos_;
            double more;
            if (!one(&more)) return Fail("length expected after ^", error);
            *beats += more;
        }
        return true;
    }

    // Entered with the cursor after the opening bracket. The pitches are collected first because
    // the length, shared by all of them, stands after the closing one.
    bool ReadChord(std::string* error) {
        int savedOctave = octave_;
        std::vector<int> pitches;
        while (true) {
            SkipSpace();
            if (pos_ >= text_.size()) return Fail("']' missing", error);
            char c = text_[pos_];
            if (c == ']') {
                ++pos_;
                break;
            }
            if (c == '>') {
                ++octave_;
                ++pos_;
            } else if (c == '<') {
                --octave_;
                ++pos_;
            } else if (std::strchr("abcdefg", c)) {
                int pitch;
                if (!ReadPitch(&pitch, error)) return false;
                pitches.push_back(pitch);
            } else {
                return Fail(std::string("unexpected '") + c + "' in a chord", error);
            }
        }
        // Octave shifts inside the brackets end with the chord: after `[c e g >c]2` the next c is
        // again in the octave of the first.
        octave_ = savedOctave;
        double len;
        if (!ReadLength(&len, error)) return false;
        // An empty chord adds no notes but still takes its time, like a rest.
        Emit(pitches, len);
        return true;
    }

    // All pitches start on the same beat, and the time moves on once for the whole group.
    void Emit(const std::vector<int>& pitches, double len) {
        for (int p : pitches) {
            Note n;
            n.beat = beat_;
            n.gate = len * quantise_;
            n.pitch = p;
            n.velocity = velocity_;
            n.instrument = instrument_;
            score_->notes.push_back(n);
        }
        beat_ += len;
    }

    Score* score_;
    int instrument_;
    const std::map<std::string, std::string>& defines_;
    std::string text_;
    size_t pos_ = 0;
    // Counted in beats, so the starting default length of 1 is a quarter note. Every voice has a
    // reader of its own and begins with these values again.
    double beat_ = 0, length_ = 1, velocity_ = 1, quantise_ = 1;
    int octave_ = 4, transpose_ = 0;
};

}  // namespace

// Works in two stages: the lines fill the header, instruments and defines and collect each voice's
// text, then the voices are read. A define may therefore stand below the voice that uses it. The
// score is reset first and may be partly filled after a failure.
bool ParseScore(const std::string& text, Score* score, std::string* error) {
    *score = Score{};
    std::map<std::string, std::string> defines;
    struct Voice {
        std::string name;
        int instrument;
        std::string mml;
        int line;
    };
    std::vector<Voice> voices;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(lines, raw)) {
        ++lineNo;
        // A # starts a comment anywhere in a line, which is why sharps are written with +. Without
        // one, find gives npos and the whole line is kept.
        std::string line = raw.substr(0, raw.find('#'));
        if (Trim(line).empty()) continue;
        if (line[0] == ' ' || line[0] == '\t') {
            if (voices.empty()) return fail("notes outside a voice");
            // The line end keeps the last token of one line apart from the first of the next.
            voices.back().mml += line + "\n";
            continue;
        }
        std::istringstream in(line);
        std::string key;
        in >> key;
        std::string err;
        if (key == "title") {
            // Taken from the line and not from the stream, so that blanks inside a title survive.
            score->title = Trim(line.substr(5));
        } else if (key == "tempo") {
            if (!(in >> score->tempo) || score->tempo <= 0) return fail("tempo expected");
        } else if (key == "meter") {
            if (!(in >> score->meter) || score->meter <= 0) return fail("beats per bar expected");
        } else if (key == "bars") {
            if (!(in >> score->bars) || score->bars <= 0) return fail("number of bars expected");
        } else if (key == "loop") {
            score->loop = true;
        } else if (key == "tail") {
            if (!(in >> score->tail) || score->tail < 0) return fail("seconds expected");
        } else if (key == "reverb" || key == "echo") {
            std::map<std::string, double> v;
            std::map<std::string, std::string> w;
            if (!ReadSettings(in, &v, &w, &err)) return fail(err);
            if (!w.empty()) return fail("numbers expected");
            const std::map<std::string, double*> fields =
                key == "reverb" ? std::map<std::string, double*>{{"mix", &score->reverbMix},
                                                                 {"size", &score->reverbSize},
                                                                 {"damp", &score->reverbDamp}}
                                : std::map<std::string, double*>{{"beats", &score->echoBeats},
                                                                 {"feedback", &score->echoFeedback},
                                                                 {"tone", &score->echoTone}};
            for (auto& [k, value] : v) {
                auto it = fields.find(k);
                if (it == fields.end()) return fail("unknown setting '" + k + "'");
                *it->second = value;
            }
        } else if (key == "inst") {
            Instrument inst;
            if (!(in >> inst.name)) return fail("instrument name expected");
            if (!ReadInstrument(in, &inst, &err)) return fail(err);
            score->instruments.push_back(inst);
        } else if (key == "define") {
            std::string name;
            if (!(in >> name)) return fail("define name expected");
            std::string rest;
            std::getline(in, rest);
            // The body is stored unexpanded and may be empty; a second define of the same name
            // replaces the first.
            defines[name] = rest;
        } else if (key == "voice") {
            Voice v;
            std::string inst;
            if (!(in >> v.name >> inst)) return fail("voice name and instrument expected");
            // The instrument has to be declared above the voice, as it is looked up at once; -1
            // marks it as not found.
            v.instrument = -1;
            for (size_t i = 0; i < score->instruments.size(); ++i)
                if (score->instruments[i].name == inst) v.instrument = static_cast<int>(i);
            if (v.instrument < 0) return fail("no instrument " + inst);
            v.line = lineNo;
            voices.push_back(v);
        } else {
            return fail("unknown directive '" + key + "'");
        }
    }
    if (score->title.empty()) {
        *error = "no title";
        return false;
    }
    double longest = 0;
    for (const Voice& v : voices) {
        // Each reader starts at beat 0, so the voices sound together, while their notes follow one
        // another voice by voice in the score.
        VoiceReader reader(score, v.instrument, defines);
        std::string err;
        if (!reader.Read(v.mml, &err)) {
            *error = "voice " + v.name + " (line " + std::to_string(v.line) + "): " + err;
            return false;
        }
        longest = std::max(longest, reader.Beats());
    }
    // Four bars of meter 3 make 12 beats, whatever the voices fill of them.
    score->beats = score->bars > 0 ? score->bars * score->meter : longest;
    if (score->loop && score->bars <= 0) {
        *error = "a loop needs `bars`";
        return false;
    }
    // Only a loop is held to its length. In a piece that plays once, Render makes room for notes
    // past the last bar.
    if (score->beats + 1e-9 < longest && score->loop) {
        *error = "a voice runs past the end of the loop";
        return false;
    }
    return true;
}

bool LoadScore(const std::string& path, Score* score, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    if (!ParseScore(buf.str(), score, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace music
