// A small strict JSON reader for checking what brakmoor-replay writes.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The type says which of the other fields counts; the rest keep their defaults. Members stay in
// the order of the text.
struct JsonValue {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // Linear search. The pointer leads into members, so it holds only until that vector changes.
    const JsonValue* Find(std::string_view key) const {
        for (const auto& [name, value] : members)
            if (name == key) return &value;
        return nullptr;
    }
    // A missing key reads as null, so a test fails on the value rather than crashing.
    const JsonValue& operator[](std::string_view key) const {
        // Static, because the returned reference must outlive the call.
        static const JsonValue kNull;
        const JsonValue* v = Find(key);
        return v ? *v : kNull;
    }
    const JsonValue& operator[](std::size_t i) const {
        static const JsonValue kNull;
        return i < items.size() ? items[i] : kNull;
    }
    // Drops any fraction. A value that isn't a number gives 0, so a missing key and a real 0 look
    // alike here; check type where that matters.
    int Int() const { return static_cast<int>(number); }
};

class JsonReader {
public:
    // Whole text must be exactly one value (surrounding white space allowed).
    static bool Parse(std::string_view text, JsonValue* out, std::string* error) {
        *out = JsonValue();
        JsonReader r(text);
        // Skip runs only once Value has succeeded; after it, pos_ must stand at the end, which
        // rejects text such as "1 2". On failure *out may be partly filled.
        bool ok = r.Value(out, 0) && (r.Skip(), r.pos_ == text.size());
        if (!ok && error) *error = "invalid JSON near byte " + std::to_string(r.pos_);
        return ok;
    }

private:
    explicit JsonReader(std::string_view text) : s_(text) {}

    void Skip() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Skips white space even when c isn't there, which is harmless since the callers allow it at
    // that point.
    bool Eat(char c) {
        Skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // Reads one value by its first character and recurses for arrays and objects. The outermost
    // value has depth 0, so 65 nested arrays pass and 66 fail, which bounds the stack use.
    bool Value(JsonValue* v, int depth) {
        if (depth > 64) return false;
        Skip();
        if (pos_ >= s_.size()) return false;
        char c = s_[pos_];
        // The comma operator sets the type first and then returns whether the word matched.
        if (c == 'n') return v->type = JsonValue::Null, Literal("null");
        if (c == 't') return v->type = JsonValue::Bool, v->boolean = true, Literal("true");
        if (c == 'f') return v->type = JsonValue::Bool, v->boolean = false, Literal("false");
        if (c == '"') return v->type = JsonValue::String, Str(&v->string);
        if (c == '[') {
            ++pos_;
            v->type = JsonValue::Array;
            // The empty case is handled before the loop, because after a comma a value is
            // required: in "[1,]" the ']' reaches Num and fails.
            if (Eat(']')) return true;
            do {
                v->items.emplace_back();
                // The pointer to back() stays valid, as the nested call appends only to the
                // child's own vectors.
                if (!Value(&v->items.back(), depth + 1)) return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '{') {
            ++pos_;
            v->type = JsonValue::Object;
            if (Eat('}')) return true;
            do {
                std::string key;
                Skip();
                // Str steps over its first character unchecked, so the quote has to be tested
                // here.
                if (pos_ >= s_.size() || s_[pos_] != '"' || !Str(&key) || !Eat(':')) return false;
                if (v->Find(key)) return false;  // duplicate key
                v->members.emplace_back(key, JsonValue());
                if (!Value(&v->members.back().second, depth + 1)) return false;
            } while (Eat(','));
            return Eat('}');
        }
        return Num(v);
    }

    bool Digits() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }
    bool Num(JsonValue* v) {
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        // A leading zero ends the integer part: "01" reads as 0, and the left-over "1" makes the
        // caller fail.
        if (pos_ < s_.size() && s_[pos_] == '0')
            ++pos_;
        else if (!Digits())
            return false;
        // Steps over the dot and then needs a digit, so "1." is rejected.
        if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !Digits())) return false;
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!Digits()) return false;
        }
        v->type = JsonValue::Number;
        // strtod needs a terminated string, which a view doesn't promise, hence the copy.
        v->number = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
        return true;
    }

    // Expects a valid code point; Str has refused lone surrogates by then. For example, 0x8239
    // takes the three-byte branch and gives E8 88 B9.
    static void PutUtf8(std::string* out, unsigned cp) {
        if (cp < 0x80) {
            *out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out += static_cast<char>(0xC0 | (cp >> 6));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += static_cast<char>(0xE0 | (cp >> 12));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (cp >> 18));
            *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool Hex4(unsigned* cp) {
        if (pos_ + 4 > s_.size()) return false;
        *cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            // 16 can't be a hex digit's value, so it marks any other character.
            unsigned d = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : 16;
            if (d == 16) return false;
            *cp = *cp * 16 + d;
        }
        return true;
    }
    // Decodes one raw UTF-8 character, rejecting overlong forms, surrogates and values
    // past U+10FFFF.
    bool RawUtf8(std::string* out) {
        unsigned char lead = static_cast<unsigned char>(s_[pos_]);
        // Counts the continuation bytes from the lead byte. The -1 is for 80 to BF, which can't
        // start a character.
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || lead > 0xF7 || pos_ + 1 + extra > s_.size()) return false;
        // The mask keeps the lead's payload: 1F, 0F or 07 for one, two or three extra bytes. E3 82
        // B9 starts with 3, then becomes C2, then 30B9.
        unsigned cp = lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            unsigned char c = static_cast<unsigned char>(s_[pos_ + i]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point for each count of extra bytes. C0 AF decodes to 2F, below 80, so it
        // is overlong.
        static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out->append(s_.substr(pos_, 1 + extra));
        pos_ += 1 + extra;
        return true;
    }
    // Must be called with pos_ on the opening quote; on success pos_ is just past the closing one.
    // Decoded text is appended to *out.
    bool Str(std::string* out) {
        ++pos_;  // opening quote
        while (pos_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return false;
            // RawUtf8 reads from the lead byte and moves pos_ itself, so this comes before the
            // step below.
            if (c >= 0x80) {
                if (!RawUtf8(out)) return false;
                continue;
            }
            ++pos_;
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
            case '"':
                *out += '"';
                break;
            case '\\':
                *out += '\\';
                break;
            case '/':
                *out += '/';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u': {
                unsigned cp;
                if (!Hex4(&cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low;
                    if (!Literal("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
                    // Joins a surrogate pair: D83D and DE00 give 10000 + F400 + 200 = 1F600, all
                    // in hex.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                PutUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        // The text ended before a closing quote.
        return false;
    }

    // Only a view, so the text must outlive the reader; Parse keeps the reader local.
    std::string_view s_;
    std::size_t pos_ = 0;
};
