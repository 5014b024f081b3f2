/*
 * Builds JSON text by hand, appending to one string, for three outputs: a single line per frame
 * for the trace, the full state with its two board layers, and a list of drawing operations. The
 * trace and the state share their leading fields, and the trace and the drawing list share the
 * form of a text. The small helpers write the commas themselves, so they depend on the order of
 * calls: the caller opens the braces and begins with a field that takes no comma. Strings whose
 * content comes from outside go through AppendJsonString, which keeps the output valid UTF-8
 * whatever bytes they hold.
 */
#include "json_out.h"

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0; `consumed` gets the
// bytes to skip when it is ill-formed (its longest valid prefix, at least 1).
std::size_t Utf8Sequence(std::string_view s, std::size_t* consumed) {
    // `s` must not be empty, since its first byte is read unchecked; the bytes are made unsigned
    // so that those from 0x80 up compare as such.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;  // overlong
        if (lead == 0xED) hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;  // overlong
        if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        *consumed = 1;
        // Reached by a continuation byte with no lead before it, by C0 and C1, which could only
        // begin overlong forms, and by F5 and above, which lie past U+10FFFF.
        return 0;
    }
    std::size_t i = 1;
    // Stops at the first byte that doesn't fit or at the end of the text. For E3 81 61 it stops at
    // 2: two bytes are skipped as one error and the "a" is read afresh. For ED A0 80 the second
    // byte is above 9F, so only ED is skipped.
    for (; i < length && i < s.size(); ++i) {
        unsigned char c = byte(i);
        bool ok = i == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok) break;
    }
    *consumed = i;
    return i == length ? length : 0;
}

// The name is written without escaping, so it has to be plain text. `first` leaves out the comma
// for the field that opens an object.
void AppendInt(std::string* out, const char* name, int value, bool first = false) {
    if (!first) *out += ',';
    *out += '"';
    *out += name;
    *out += "\":";
    *out += std::to_string(value);
}

// Starts with a comma in every case, so it can't be the first field of an object.
void AppendBool(std::string* out, const char* name, bool value) {
    *out += ",\"";
    *out += name;
    *out += "\":";
    *out += value ? "true" : "false";
}

void AppendRgb(std::string* out, const KitDrawOp& op) {
    *out +=
        ",\"rgb\":[" + std::to_string(op.r) + ',' + std::to_string(op.g) + ',' + std::to_string(op.b) + ']';
}

// Its first field has no comma before it: the caller must have just opened the brace or written a
// comma of its own.
void AppendText(std::string* out, const KitDrawOp& op) {
    AppendInt(out, "x", op.x1, true);
    AppendInt(out, "y", op.y1);
    AppendRgb(out, op);
    *out += ",\"text\":";
    AppendJsonString(out, op.text);
}

// The fields the trace and the state share, without the braces.
void AppendStateFields(std::string* out, const FrameFacts& facts, const GameState& g) {
    AppendInt(out, "frame", facts.frame, true);
    AppendInt(out, "scene", g.scene);
    AppendInt(out, "stage", g.stage);
    AppendInt(out, "playerX", g.playerX);
    AppendInt(out, "playerY", g.playerY);
    AppendInt(out, "moveDX", g.moveDX);
    AppendInt(out, "moveDY", g.moveDY);
    *out += ",\"holdCounter\":[";
    for (int i = 0; i < 4; ++i) {
        if (i) *out += ',';
        *out += std::to_string(g.holdCounter[i]);
    }
    *out += ']';
    AppendBool(out, "hasKey", g.hasKey);
    AppendBool(out, "onTrigger", g.onTrigger);
    AppendBool(out, "goalReached", g.goalReached);
    AppendInt(out, "timeLimit", g.timeLimit);
    AppendInt(out, "totalFrames", g.totalFrames);
    AppendInt(out, "stageFrames", g.stageFrames);
    AppendBool(out, "timeLeft", g.timeLeft);
    AppendInt(out, "endDelay", g.endDelay);
    AppendInt(out, "floodLevel", g.floodLevel);
    AppendInt(out, "introFrames", g.introFrames);
    AppendInt(out, "endingFrames", g.endingFrames);
    AppendBool(out, "titleStarted", g.titleStarted);
    AppendInt(out, "musicTrack", g.musicTrack);
    *out += ",\"playerSprite\":";
    // null tells a missing sprite apart from one whose name is an empty string.
    if (facts.hasPlayerSprite)
        AppendJsonString(out, facts.playerSprite);
    else
        *out += "null";
    *out += ",\"music\":";
    if (facts.music.current) {
        *out += "{\"path\":";
        AppendJsonString(out, facts.music.path);
        AppendBool(out, "loop", facts.music.loop);
        AppendBool(out, "playing", facts.music.playing != 0);
        *out += '}';
    } else {
        *out += "null";
    }
}

// Must follow another field, as it begins with a comma. Each board row goes on a line of its own.
void AppendLayer(std::string* out, const char* name, const int layer[LayerSize][LayerSize]) {
    *out += ",\n\"";
    *out += name;
    *out += "\":[";
    for (int y = 0; y < BoardCells; ++y) {
        *out += y ? ",\n[" : "\n[";
        for (int x = 0; x < BoardCells; ++x) {
            // The layers are indexed column first, while the output runs row by row: the sixth
            // number of the third row is layer[5][2]. Only the first BoardCells of the LayerSize
            // entries are written in each direction.
            if (x) *out += ',';
            *out += std::to_string(layer[x][y]);
        }
        *out += ']';
    }
    *out += "\n]";
}

}  // namespace

void AppendJsonString(std::string* out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    *out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Well-formed sequences are copied as they are, not escaped; each ill-formed stretch
        // becomes one U+FFFD.
        if (c >= 0x80) {
            std::size_t consumed = 0;
            std::size_t length = Utf8Sequence(text.substr(i), &consumed);
            if (length)
                out->append(text.substr(i, length));
            else
                *out += "\\ufffd";
            // At least 1 even for an ill-formed byte, so the loop always moves on.
            i += consumed;
            continue;
        }
        switch (c) {
        case '"':
            *out += "\\\"";
            break;
        case '\\':
            *out += "\\\\";
            break;
        case '\b':
            *out += "\\b";
            break;
        case '\f':
            *out += "\\f";
            break;
        case '\n':
            *out += "\\n";
            break;
        case '\r':
            *out += "\\r";
            break;
        case '\t':
            *out += "\\t";
            break;
        default:
            if (c < 0x20) {
                *out += "\\u00";
                *out += kHex[c >> 4];
                *out += kHex[c & 0xF];
            } else {
                *out += static_cast<char>(c);
            }
        }
        ++i;
    }
    *out += '"';
}

// The record stays on one line, because a line break inside a text is escaped; a reader can split
// the trace at "\n". The board layers, which span lines, appear only in StateJson.
std::string TraceLineJson(const FrameFacts& facts, const GameState& state,
                          const std::vector<KitDrawOp>& draws) {
    std::string out = "{";
    AppendStateFields(&out, facts, state);
    out += ",\"texts\":[";
    bool first = true;
    for (const KitDrawOp& op : draws) {
        if (op.kind != KitDrawOp::Text) continue;
        out += first ? "{" : ",{";
        // Other kinds of operation are skipped, so the comma depends on whether a text has been
        // written and not on the position in `draws`.
        first = false;
        AppendText(&out, op);
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::string StateJson(const FrameFacts& facts, const GameState& state) {
    std::string out = "{";
    AppendStateFields(&out, facts, state);
    AppendLayer(&out, "mapLayer", state.mapLayer);
    AppendLayer(&out, "itemLayer", state.itemLayer);
    out += "}\n";
    return out;
}

// Keeps the operations in the order given, one to a line. With none the result is "[]" and a line
// break.
std::string DrawsJson(const std::vector<KitDrawOp>& draws) {
    std::string out = "[";
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const KitDrawOp& op = draws[i];
        out += i ? ",\n{" : "\n{";
        switch (op.kind) {
        case KitDrawOp::Clear:
            out += "\"op\":\"clear\"";
            break;
        case KitDrawOp::Image:
            out += "\"op\":\"image\"";
            AppendInt(&out, "x", op.x1);
            AppendInt(&out, "y", op.y1);
            out += ",\"src\":";
            // An image without a known source is still listed, with null in its place, so the list
            // has an entry for each operation.
            if (op.hasSrc)
                AppendJsonString(&out, op.src);
            else
                out += "null";
            break;
        case KitDrawOp::Box:
        case KitDrawOp::Line:
            out += op.kind == KitDrawOp::Box ? "\"op\":\"box\"" : "\"op\":\"line\"";
            AppendInt(&out, "x1", op.x1);
            AppendInt(&out, "y1", op.y1);
            AppendInt(&out, "x2", op.x2);
            AppendInt(&out, "y2", op.y2);
            AppendRgb(&out, op);
            break;
        case KitDrawOp::Text:
            // The comma is written here because AppendText begins without one.
            out += "\"op\":\"text\",";
            AppendText(&out, op);
            break;
        }
        out += '}';
    }
    // The closing bracket gets its own line only when entries came before it.
    out += draws.empty() ? "]\n" : "\n]\n";
    return out;
}
