/*
 * Parses JSON text into a tree of Json values by recursive descent and gives checked access to the
 * result. ParseJson sets a Parser at offset 0, Value picks a branch from the first character and
 * calls itself for nested values, and the helpers move the shared offset forward. Malformed text
 * ends in Fail, whose message carries that offset. The accessors throw in the same way on a wrong
 * kind or a missing member.
 */
#include "json.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

struct Parser {
    // A reference, so the text must outlive the parser.
    const std::string& s;
    std::size_t i = 0;

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i));
    }
    void Space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Skips white space even when the character does not match, and then leaves the offset on the
    // next real character. Expect builds on this, so space before punctuation and strings needs no
    // handling elsewhere.
    bool Take(char c) {
        Space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }
    // Advances as it compares, so a failure reports the offset of the first character that
    // differs.
    void Word(const char* w) {
        for (const char* p = w; *p; ++p, ++i) {
            if (i >= s.size() || s[i] != *p) Fail(std::string("expected ") + w);
        }
    }
    // Appends a code point as one to four bytes, the lead byte holding the top bits and the others
    // six bits each. U+00E9 becomes C3 A9 and U+3042 becomes E3 81 82.
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    unsigned Hex4() {
        // Checked first, because substr would quietly return fewer digits near the end of the
        // text.
        if (i + 4 > s.size()) Fail("short \\u escape");
        unsigned v = unsigned(std::stoul(s.substr(i, 4), nullptr, 16));
        i += 4;
        return v;
    }
    std::string Str() {
        Expect('"');
        std::string out;
        while (true) {
            if (i >= s.size()) Fail("unterminated string");
            char c = s[i++];
            if (c == '"') break;
            if (c != '\\') {
                // Bytes outside escapes are copied as they are, so UTF-8 text passes through
                // unchanged.
                out += c;
                continue;
            }
            if (i >= s.size()) Fail("bad escape");
            char e = s[i++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = Hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                    i += 2;
                    unsigned lo = Hex4();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                Utf8(out, cp);
                break;
            }
            default:
                Fail("bad escape");
            }
        }
        return out;
    }
    // Reads one value and leaves the offset just after it; what follows is for the caller to
    // check.
    Json Value() {
        Space();
        if (i >= s.size()) Fail("unexpected end");
        Json v;
        char c = s[i];
        if (c == '{') {
            ++i;
            v.kind = Json::ObjectKind;
            // Empty objects return here since the loop below demands a key. For the same reason a
            // comma before the closing brace fails.
            if (Take('}')) return v;
            do {
                Space();
                std::string key = Str();
                Expect(':');
                // A repeated key overwrites the earlier value, so the last one wins.
                v.members[key] = Value();
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++i;
            v.kind = Json::ArrayKind;
            // As with objects, the empty case comes first; a comma before the closing bracket then
            // fails as a bad value.
            if (Take(']')) return v;
            do {
                v.items.push_back(Value());
            } while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = Json::StringKind;
            v.string = Str();
        } else if (c == 't') {
            Word("true");
            v.kind = Json::BoolKind;
            v.boolean = true;
        } else if (c == 'f') {
            Word("false");
            v.kind = Json::BoolKind;
        } else if (c == 'n') {
            // Nothing to set: a fresh Json is already of NullKind.
            Word("null");
        } else {
            const char* start = s.c_str() + i;
            char* end = nullptr;
            v.number = std::strtod(start, &end);
            // strtod moves end only if it converted something, so this catches any character that
            // starts no value.
            if (end == start) Fail("bad value");
            i += std::size_t(end - start);
            v.kind = Json::NumberKind;
        }
        return v;
    }
};

}  // namespace

// Throws both for an absent key and for a value that is not an object. A member holding null is
// found and returned, so IsNull on the result tells the two cases apart.
const Json& Json::operator[](const std::string& key) const {
    auto it = members.find(key);
    if (kind != ObjectKind || it == members.end()) throw std::runtime_error("JSON: no member " + key);
    return it->second;
}

const Json& Json::operator[](std::size_t index) const {
    if (kind != ArrayKind || index >= items.size())
        throw std::runtime_error("JSON: no element " + std::to_string(index));
    return items[index];
}

int Json::Int() const {
    // Numbers are held as double, so 3.0 passes and 2.5 throws instead of being cut to 2.
    if (kind != NumberKind || std::floor(number) != number) throw std::runtime_error("JSON: not an integer");
    return int(number);
}

bool Json::Bool() const {
    if (kind != BoolKind) throw std::runtime_error("JSON: not a boolean");
    return boolean;
}

const std::string& Json::Str() const {
    if (kind != StringKind) throw std::runtime_error("JSON: not a string");
    return string;
}

Json ParseJson(const std::string& text) {
    Parser p{text};
    Json v = p.Value();
    // Trailing white space is allowed, but a second value or stray text after the first one
    // throws.
    p.Space();
    if (p.i != text.size()) p.Fail("trailing characters");
    return v;
}
