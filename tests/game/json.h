// A small JSON reader for the replay runner's output.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    bool IsNull() const { return kind == Null; }
    bool Has(const std::string& key) const { return kind == Object && members.count(key) != 0; }
    // Member or element access; a missing one throws, so a renamed field fails loudly.
    const Json& operator[](const std::string& key) const;
    const Json& operator[](std::size_t index) const;
    std::size_t size() const { return kind == Object ? members.size() : items.size(); }
    int Int() const;
    bool Bool() const;
    const std::string& Str() const;
};

// Throws std::runtime_error on malformed input.
Json ParseJson(const std::string& text);
