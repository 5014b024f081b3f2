// A small JSON reader for the replay runner's output.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Json {
    enum Kind { NullKind, BoolKind, NumberKind, StringKind, ArrayKind, ObjectKind } kind = NullKind;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    bool IsNull() const { return kind == NullKind; }
    bool Has(const std::string& key) const { return kind == ObjectKind && members.count(key) != 0; }
    // Member or element access; a missing one throws, so a renamed field fails loudly.
    const Json& operator[](const std::string& key) const;
    const Json& operator[](std::size_t index) const;
    std::size_t size() const { return kind == ObjectKind ? members.size() : items.size(); }
    int Int() const;
    bool Bool() const;
    const std::string& Str() const;
};

// Throws std::runtime_error on malformed input.
Json ParseJson(const std::string& text);
