// Pad buttons as the kit's host side names them (the headless script, tests). Bits, so that one
// number says which of them are down.
#pragma once

enum KitPadButton : unsigned {
    KitPadA = 1u << 0,  // south: A, Cross
    KitPadB = 1u << 1,  // east: B, Circle
    KitPadBack = 1u << 2,
    KitPadStart = 1u << 3,
    KitPadDpadUp = 1u << 4,
    KitPadDpadDown = 1u << 5,
    KitPadDpadLeft = 1u << 6,
    KitPadDpadRight = 1u << 7,
};

// The left stick counts as an arrow once an axis passes KitStickOn (about half its travel) and
// stops once it falls back under KitStickOff.
constexpr int KitStickOn = 16384;
constexpr int KitStickOff = 12288;
