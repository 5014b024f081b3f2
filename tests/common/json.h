// The one reader for what the programs write as JSON (the replay runner's trace, states and draw
// lists). Strict: malformed text, a missing member or a value of the wrong kind throws, naming what
// was asked for, so a renamed or dropped field fails the test instead of reading as null or zero.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Json {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<std::string, Json>;

    Kind Type() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    // Each throws JsonError unless the value is of that kind; Int() also unless it is a whole
    // number that fits an int.
    // On a temporary (ParseJson(text).Items()) the accessors return copies, so that a range-for
    // or a reference bound to the result does not outlive the value.
    bool Bool() const;
    double Number() const;
    int Int() const;
    const std::string& Str() const&;
    std::string Str() && { return Str(); }
    const std::vector<Json>& Items() const&;
    std::vector<Json> Items() && { return Items(); }
    // In the order they were written.
    const std::vector<Member>& Members() const&;
    std::vector<Member> Members() && { return Members(); }
    // Elements of an array or members of an object.
    std::size_t Size() const;

    // A missing member or element throws JsonError naming it.
    const Json& operator[](std::string_view key) const&;
    const Json& operator[](std::size_t index) const&;
    Json operator[](std::string_view key) && { return (*this)[key]; }
    Json operator[](std::size_t index) && { return (*this)[index]; }
    // For members that may be left out: nullptr when absent.
    const Json* Find(std::string_view key) const;
    bool Has(std::string_view key) const { return Find(key) != nullptr; }

    // Compact text of the value, for failure messages.
    std::string Dump() const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::vector<Member> members_;
};

// The whole text must be one value, white space around it allowed. Duplicate member names and
// ill-formed UTF-8 are errors too. Throws JsonError with the byte offset.
Json ParseJson(std::string_view text);

// One value per non-empty line (a trace file); an error names the line.
std::vector<Json> ParseJsonLines(std::string_view text);

}  // namespace common
