/*
 * Turns JSON text into a tree of JsonValue by recursive descent, in one pass and without building
 * tokens first. ParseJsonText starts a Reader on the text, and Value picks the kind from the first
 * character and calls itself for array items and object members. The methods share the position p,
 * which moves forward as text is consumed. The first failure is passed straight up and ends the
 * whole parse, so nothing is rewound.
 */
#include "json_read.h"

#include <cstdlib>

namespace {

struct Reader {
    std::string_view s;
    std::size_t p = 0;
    int depth = 0;

    void Space() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
    }
    // Moves p only on a full match, so Value can try one word after another from the same place.
    // Near the end of the text substr yields a shorter piece, which simply fails to match.
    bool Word(std::string_view w) {
        if (s.substr(p, w.size()) != w) return false;
        p += w.size();
        return true;
    }
    // Expects p on the opening quote and leaves it just past the closing one. Text is appended to
    // *out, so the caller passes an empty string.
    bool String(std::string* out) {
        if (p >= s.size() || s[p] != '"') return false;
        ++p;
        while (p < s.size() && s[p] != '"') {
            char c = s[p++];
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (p >= s.size()) return false;
            c = s[p++];
            switch (c) {
            case 'n':
                *out += '\n';
                break;
            case 't':
                *out += '\t';
                break;
            case 'r':
                *out += '\r';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'u': {
                if (p + 4 > s.size()) return false;
                // strtol needs a terminated string, which a view does not give, hence the copy of
                // the four digits. For 00E9 the code is 0xE9, written below as the two bytes 0xC3
                // 0xA9.
                const long code = std::strtol(std::string(s.substr(p, 4)).c_str(), nullptr, 16);
                p += 4;
                // The checker escapes only control characters; others are kept as UTF-8.
                if (code < 0x80) {
                    *out += static_cast<char>(code);
                } else if (code < 0x800) {
                    *out += static_cast<char>(0xC0 | (code >> 6));
                    *out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    *out += static_cast<char>(0xE0 | (code >> 12));
                    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    *out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default:
                *out += c;
                break;
            }
        }
        if (p >= s.size()) return false;
        ++p;
        return true;
    }
    bool Value(JsonValue* v) {
        // Bounds the recursion, and so the stack: a value nested 65 deep is refused. depth is
        // lowered again only on the way out at the end, which is enough because an early return
        // abandons the parse.
        if (++depth > 64) return false;
        Space();
        if (p >= s.size()) return false;
        bool ok = true;
        const char c = s[p];
        if (c == '{') {
            v->kind = JsonValue::Object;
            ++p;
            Space();
            if (p < s.size() && s[p] == '}') {
                ++p;
            } else {
                for (;;) {
                    Space();
                    std::string key;
                    JsonValue member;
                    if (!String(&key)) return false;
                    Space();
                    if (p >= s.size() || s[p++] != ':' || !Value(&member)) return false;
                    v->members.emplace_back(std::move(key), std::move(member));
                    Space();
                    if (p < s.size() && s[p] == ',') {
                        ++p;
                        continue;
                    }
                    if (p >= s.size() || s[p++] != '}') return false;
                    break;
                }
            }
        } else if (c == '[') {
            v->kind = JsonValue::Array;
            ++p;
            Space();
            if (p < s.size() && s[p] == ']') {
                ++p;
            } else {
                for (;;) {
                    JsonValue item;
                    if (!Value(&item)) return false;
                    v->items.push_back(std::move(item));
                    Space();
                    if (p < s.size() && s[p] == ',') {
                        ++p;
                        // Back to the top, where another key must follow; that is why a comma
                        // right before the closing bracket is refused, here as in objects, though
                        // here it is a value that must follow.
                        continue;
                    }
                    if (p >= s.size() || s[p++] != ']') return false;
                    break;
                }
            }
        } else if (c == '"') {
            v->kind = JsonValue::String;
            ok = String(&v->text);
        } else if (Word("true")) {
            v->kind = JsonValue::Bool;
            v->boolean = true;
        } else if (Word("false")) {
            v->kind = JsonValue::Bool;
        } else if (Word("null")) {
            v->kind = JsonValue::Null;
        } else {
            // strtod needs a terminated string too; copying at most 40 characters avoids
            // duplicating the rest of the report for each number.
            const std::string rest(s.substr(p, 40));
            char* end = nullptr;
            v->number = std::strtod(rest.c_str(), &end);
            if (end == rest.c_str()) return false;
            v->kind = JsonValue::Number;
            p += static_cast<std::size_t>(end - rest.c_str());
        }
        --depth;
        return ok;
    }
};

}  // namespace

// With a repeated key the first member wins. The pointer leads into this value's own members and
// lasts only until they change.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (const auto& [name, value] : members) {
        if (name == key) return &value;
    }
    return nullptr;
}

bool ParseJsonText(std::string_view text, JsonValue* value) {
    Reader r{text};
    *value = JsonValue{};
    if (!r.Value(value)) return false;
    // Trailing blanks are accepted, anything else after the value is not. On failure *value may
    // hold the part read so far.
    r.Space();
    return r.p == text.size();
}
