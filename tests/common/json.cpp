/*
 * Reads strict JSON text into a tree of Json values, gives typed access that throws on a wrong
 * kind, and writes the tree back as compact text. ParseJson makes one JsonParser per document; it
 * descends through the text with a single position and fills the values' fields directly.
 * ParseJsonLines calls ParseJson for each line and adds the line number to an error. The accessors
 * build on each other, Int() on Number() and [] on Find() or Items(), so a wrong kind is caught in
 * one place. Error messages quote values through Dump(), which therefore must not throw.
 */
#include "json.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace common {

namespace {

const char* KindName(Json::Kind kind) {
    switch (kind) {
    case Json::Kind::Null:
        return "null";
    case Json::Kind::Bool:
        return "a boolean";
    case Json::Kind::Number:
        return "a number";
    case Json::Kind::String:
        return "a string";
    case Json::Kind::Array:
        return "an array";
    case Json::Kind::Object:
        return "an object";
    }
    return "?";
}

// Encodes one code point in one to four bytes: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3
// A9. The caller must have refused lone surrogates, since nothing here checks for them.
void PutUtf8(std::string* out, unsigned cp) {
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

void DumpString(std::string* out, const std::string& s) {
    *out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char Hex[] = "0123456789abcdef";
            *out += "\\u00";
            *out += Hex[(c >> 4) & 0xF];
            *out += Hex[c & 0xF];
        } else {
            *out += c;
        }
    }
    *out += '"';
}

// Enough of a value to recognise it in a failure message.
std::string Brief(const Json& v) {
    std::string text = v.Dump();
    return text.size() > 120 ? text.substr(0, 120) + "..." : text;
}

}  // namespace

// A recursive-descent reader. Each method starts at pos_ and leaves it just past what it consumed,
// so the order of calls is the grammar.
class JsonParser {
public:
    // Keeps a view and not a copy, so the text must outlive the parser.
    explicit JsonParser(std::string_view text) : s_(text) {}

    Json Document() {
        Json v = Value(0);
        Skip();
        // Blanks may follow the value but nothing else: "1 2" stops here with the position at the
        // 2.
        if (pos_ != s_.size()) Fail("text after the value");
        return v;
    }

private:
    // Bounds the recursion of Value(), so deep input ends in an error and not in a stack overflow.
    // The outermost value has depth 0, so 257 nested arrays still read.
    static constexpr int MaxDepth = 256;

    [[noreturn]] void Fail(const std::string& what) const {
        // Reports the current position, which is why some callers move pos_ back before failing.
        throw JsonError("JSON: " + what + " at byte " + std::to_string(pos_));
    }
    void Skip() {
        // These four are the blanks JSON allows; isspace would accept more, such as a form feed.
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool Eat(char c) {
        Skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Eat(c)) Fail(std::string("expected '") + c + "'");
    }
    void Literal(std::string_view word) {
        // substr stops at the end of the text, so a shortened word such as "nul" compares unequal
        // and nothing is read past the end.
        if (s_.substr(pos_, word.size()) != word) Fail("expected " + std::string(word));
        pos_ += word.size();
    }

    Json Value(int depth) {
        if (depth > MaxDepth) Fail("nested too deep");
        Skip();
        if (pos_ >= s_.size()) Fail("unexpected end");
        Json v;
        char c = s_[pos_];
        if (c == 'n') {
            // A default Json already stands for null, so no field needs setting.
            Literal("null");
        } else if (c == 't') {
            Literal("true");
            v.kind_ = Json::Kind::Bool;
            v.boolean_ = true;
        } else if (c == 'f') {
            Literal("false");
            v.kind_ = Json::Kind::Bool;
        } else if (c == '"') {
            v.kind_ = Json::Kind::String;
            v.string_ = Str();
        } else if (c == '[') {
            ++pos_;
            v.kind_ = Json::Kind::Array;
            // The empty array is settled before the loop, since the loop demands a value after
            // every comma. That is what refuses "[1,]".
            if (Eat(']')) return v;
            do {
                v.items_.push_back(Value(depth + 1));
            } while (Eat(','));
            Expect(']');
        } else if (c == '{') {
            ++pos_;
            v.kind_ = Json::Kind::Object;
            if (Eat('}')) return v;
            do {
                Skip();
                if (pos_ >= s_.size() || s_[pos_] != '"') Fail("expected a member name");
                // Remembers where the name starts, so a duplicate is reported there and not after
                // it.
                std::size_t at = pos_;
                std::string key = Str();
                // A repeated name is an error, not a silent overwrite. The search is linear, so
                // the cost of reading one object grows with the square of its members.
                if (v.Find(key)) {
                    pos_ = at;
                    Fail("duplicate member \"" + key + "\"");
                }
                Expect(':');
                v.members_.emplace_back(std::move(key), Value(depth + 1));
            } while (Eat(','));
            Expect('}');
        } else {
            // Whatever starts no other kind lands here, so stray characters such as 'a' fail in
            // Num() with "expected a value".
            v.kind_ = Json::Kind::Number;
            v.number_ = Num();
        }
        return v;
    }

    bool Digits() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        // False when not one digit was found; the callers turn that into an error of their own.
        return pos_ > start;
    }
    double Num() {
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        // A leading zero stands alone: "01" ends after the 0 and Document() then refuses the 1.
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!Digits()) {
            // Undoes the minus sign, so a lone "-" is reported at its start.
            pos_ = start;
            Fail("expected a value");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!Digits()) Fail("expected digits after '.'");
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!Digits()) Fail("expected digits in the exponent");
        }
        // strtod needs a terminating zero, which the view lacks, so the checked span is copied.
        // The grammar was enforced above because strtod would also take forms such as hex or
        // "inf".
        return std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
    }

    unsigned Hex4() {
        if (pos_ + 4 > s_.size()) Fail("short \\u escape");
        unsigned cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            // 16 cannot be a hex digit, so it marks a character that is none.
            unsigned d = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : 16;
            if (d == 16) Fail("bad \\u escape");
            // Each digit shifts the earlier ones up by four bits: "00e9" runs through 0, 0, 14 and
            // 14 * 16 + 9 = 233.
            cp = cp * 16 + d;
        }
        return cp;
    }
    // One raw UTF-8 character; overlong forms, surrogates and values past U+10FFFF are refused.
    void RawUtf8(std::string* out) {
        unsigned char lead = static_cast<unsigned char>(s_[pos_]);
        // The first byte tells how many follow. 0x80 to 0xBF can only continue a character, so
        // such a lead gives -1.
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        // The negative case is tested first, because extra goes into the unsigned sum that
        // follows.
        if (extra < 0 || lead > 0xF7 || pos_ + 1 + extra > s_.size()) Fail("ill-formed UTF-8");
        // Leaves the payload bits of the lead, or one zero bit more: the mask is 0x1F, 0x0F or
        // 0x07 for one, two or three further bytes.
        unsigned cp = lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            unsigned char c = static_cast<unsigned char>(s_[pos_ + i]);
            if ((c & 0xC0) != 0x80) Fail("ill-formed UTF-8");
            cp = (cp << 6) | (c & 0x3F);
        }
        static const unsigned Min[] = {0, 0x80, 0x800, 0x10000};
        // Min holds the smallest value that needs each length. C0 AF decodes to 0x2F, below 0x80,
        // and is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
        if (cp < Min[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("ill-formed UTF-8");
        out->append(s_.substr(pos_, 1 + extra));
        pos_ += 1 + extra;
    }
    std::string Str() {
        ++pos_;  // the opening quote
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) Fail("unterminated string");
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            // A raw newline or tab inside a string is refused; it has to be written as an escape.
            if (c < 0x20) Fail("control character in a string");
            // A character of several bytes is checked and copied whole, and RawUtf8 moves the
            // position itself.
            if (c >= 0x80) {
                RawUtf8(&out);
                continue;
            }
            ++pos_;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) Fail("unterminated string");
            switch (s_[pos_++]) {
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
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (s_.substr(pos_, 2) != "\\u") Fail("lone surrogate");
                    pos_ += 2;
                    unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    Fail("lone surrogate");
                }
                PutUtf8(&out, cp);
                break;
            }
            default:
                // Steps back so that the error points at the unknown letter.
                --pos_;
                Fail("bad escape");
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

bool Json::Bool() const {
    if (kind_ != Kind::Bool) throw JsonError("JSON: expected a boolean, found " + Brief(*this));
    return boolean_;
}

double Json::Number() const {
    if (kind_ != Kind::Number) throw JsonError("JSON: expected a number, found " + Brief(*this));
    return number_;
}

int Json::Int() const {
    double n = Number();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. A whole value passes however it was written, so 1e3 reads as 1000.
    if (std::floor(n) != n || n < INT_MIN || n > INT_MAX)
        throw JsonError("JSON: expected an int, found " + Brief(*this));
    return static_cast<int>(n);
}

const std::string& Json::Str() const& {
    if (kind_ != Kind::String) throw JsonError("JSON: expected a string, found " + Brief(*this));
    return string_;
}

const std::vector<Json>& Json::Items() const& {
    // Names the kind without quoting the value, unlike the scalar accessors.
    if (kind_ != Kind::Array)
        throw JsonError(std::string("JSON: expected an array, found ") + KindName(kind_));
    return items_;
}

const std::vector<Json::Member>& Json::Members() const& {
    if (kind_ != Kind::Object)
        throw JsonError(std::string("JSON: expected an object, found ") + KindName(kind_));
    return members_;
}

std::size_t Json::Size() const {
    // Counts members or elements; for any other kind Items() throws, so a string or null has no
    // size.
    return kind_ == Kind::Object ? members_.size() : Items().size();
}

const Json* Json::Find(std::string_view key) const {
    // Members() throws unless this is an object, so a null result means one thing: the member is
    // absent. The pointer goes into this value and is good while it lives unchanged.
    for (const Member& m : Members())
        if (m.first == key) return &m.second;
    return nullptr;
}

const Json& Json::operator[](std::string_view key) const& {
    if (const Json* v = Find(key)) return *v;
    std::string names;
    // members_ can be read directly, as Find() has already made sure that this is an object.
    for (const Member& m : members_) names += (names.empty() ? "" : ", ") + m.first;
    throw JsonError("JSON: no member \"" + std::string(key) + "\" (the object has: " + names + ")");
}

const Json& Json::operator[](std::size_t index) const& {
    const std::vector<Json>& items = Items();
    if (index >= items.size())
        throw JsonError("JSON: no element " + std::to_string(index) + " in an array of " +
                        std::to_string(items.size()));
    return items[index];
}

std::string Json::Dump() const {
    std::string out;
    switch (kind_) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return boolean_ ? "true" : "false";
    case Kind::Number: {
        // Whole numbers below 1e15 are written without an exponent, so 3e10 comes out as
        // 30000000000. The bound also keeps the cast within long long.
        if (std::floor(number_) == number_ && std::fabs(number_) < 1e15)
            return std::to_string((long long)number_);
        char buffer[32];
        // Seventeen significant digits are enough to read back the same double.
        std::snprintf(buffer, sizeof buffer, "%.17g", number_);
        return buffer;
    }
    case Kind::String:
        DumpString(&out, string_);
        return out;
    case Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < items_.size(); ++i) out += (i ? "," : "") + items_[i].Dump();
        return out + ']';
    case Kind::Object:
        out += '{';
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (i) out += ',';
            DumpString(&out, members_[i].first);
            out += ':' + members_[i].second.Dump();
        }
        return out + '}';
    }
    return out;
}

Json ParseJson(std::string_view text) {
    return JsonParser(text).Document();
}

std::vector<Json> ParseJsonLines(std::string_view text) {
    std::vector<Json> values;
    std::size_t start = 0;
    // Blank lines are counted though they give no value, so the number in an error matches the
    // text.
    for (int line = 1; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string_view::npos) end = text.size();
        std::string_view one = text.substr(start, end - start);
        // Empty means no characters at all; a line of spaces is parsed and fails.
        if (!one.empty()) {
            try {
                values.push_back(ParseJson(one));
            } catch (const JsonError& e) {
                // The byte position in the inner message counts from the start of this line, not
                // of the whole text.
                throw JsonError("line " + std::to_string(line) + ": " + e.what());
            }
        }
        start = end + 1;
    }
    return values;
}

}  // namespace common
