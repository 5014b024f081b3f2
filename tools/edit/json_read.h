// A small reader for the checker's JSON report: enough of JSON for what it writes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
    // nullptr when absent or not an object.
    const JsonValue* Find(std::string_view key) const;
};

// False on anything that is not one whole JSON value.
bool ParseJsonText(std::string_view text, JsonValue* value);
