// JSON written by brakmoor-replay: trace lines, state snapshots and draw lists.
// Output depends only on its inputs, so equal runs give byte-identical files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game.h"
#include "kit_control.h"

// Appends `text` as a JSON string literal. Valid UTF-8 is kept as it is; each ill-formed
// sequence becomes U+FFFD, so the output is always valid JSON.
void AppendJsonString(std::string* out, std::string_view text);

// What the runner gathers from the kit after a frame, besides the game state itself.
struct FrameFacts {
    int frame = 0;
    bool hasPlayerSprite = false;  // false: game.playerSprite names nothing
    std::string playerSprite;
    KitMusicInfo music;
};

// What the kit can tell of the frame just presented (frame_facts.cpp: links with the kit).
FrameFacts GatherFrameFacts(int frame);

// One trace line, newline included: the state fields and the frame's texts.
std::string TraceLineJson(const FrameFacts& facts, const GameState& state,
                          const std::vector<KitDrawOp>& draws);
// The state fields plus both layers as 18 rows (y) of 18 cells (x), newline-terminated.
std::string StateJson(const FrameFacts& facts, const GameState& state);
// Every drawing call of a frame, one per line, as a JSON array, newline-terminated.
std::string DrawsJson(const std::vector<KitDrawOp>& draws);
