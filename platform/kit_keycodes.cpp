// DirectInput key codes to SDL scancodes: the same physical keys, whatever the layout.
#include <SDL.h>

#include <array>

#include "kit_internal.h"

namespace kit {

// Two lookup tables, one for each direction, are built on first use and then just read. This
// function fills the forward one from DirectInput codes; slots that no line sets stay 0, which is
// SDL_SCANCODE_UNKNOWN, and codes outside 0 to 255 get the same answer. DikFor builds the reverse
// table by asking this function about each code, so a key added here works both ways.
int ScancodeFor(int dik) {
    static const std::array<SDL_Scancode, 256> table = [] {
        std::array<SDL_Scancode, 256> t{};
        // The index is not checked, so codes passed here must stay within 0 to 255.
        auto set = [&t](int code, SDL_Scancode sc) { t[code] = sc; };
        set(0x01, SDL_SCANCODE_ESCAPE);
        const SDL_Scancode digits[10] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                         SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                         SDL_SCANCODE_9, SDL_SCANCODE_0};
        // Code 0x02 is the 1 key and 0x0B is 0, which follows 9 as on the keyboard.
        for (int i = 0; i < 10; ++i) set(0x02 + i, digits[i]);
        set(0x0C, SDL_SCANCODE_MINUS);
        set(0x0D, SDL_SCANCODE_EQUALS);
        set(0x0E, SDL_SCANCODE_BACKSPACE);
        set(0x0F, SDL_SCANCODE_TAB);
        // DirectInput numbers letters by their place in the row, SDL by the alphabet. At i = 4 the
        // letter is T, so 0x14 gets SDL_SCANCODE_A + 19, which is SDL_SCANCODE_T.
        const char* row1 = "QWERTYUIOP";
        for (int i = 0; i < 10; ++i)
            set(0x10 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (row1[i] - 'A')));
        set(0x1A, SDL_SCANCODE_LEFTBRACKET);
        set(0x1B, SDL_SCANCODE_RIGHTBRACKET);
        set(0x1C, SDL_SCANCODE_RETURN);
        set(0x1D, SDL_SCANCODE_LCTRL);
        const char* row2 = "ASDFGHJKL";
        for (int i = 0; i < 9; ++i)
            set(0x1E + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (row2[i] - 'A')));
        set(0x27, SDL_SCANCODE_SEMICOLON);
        set(0x28, SDL_SCANCODE_APOSTROPHE);
        set(0x29, SDL_SCANCODE_GRAVE);
        set(0x2A, SDL_SCANCODE_LSHIFT);
        set(0x2B, SDL_SCANCODE_BACKSLASH);
        const char* row3 = "ZXCVBNM";
        for (int i = 0; i < 7; ++i)
            set(0x2C + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (row3[i] - 'A')));
        set(0x33, SDL_SCANCODE_COMMA);
        set(0x34, SDL_SCANCODE_PERIOD);
        set(0x35, SDL_SCANCODE_SLASH);
        set(0x36, SDL_SCANCODE_RSHIFT);
        set(0x37, SDL_SCANCODE_KP_MULTIPLY);
        set(0x38, SDL_SCANCODE_LALT);
        set(0x39, SDL_SCANCODE_SPACE);
        set(0x3A, SDL_SCANCODE_CAPSLOCK);
        // F1 to F10 fill 0x3B to 0x44; F11 and F12 lie apart and are set singly.
        for (int i = 0; i < 10; ++i) set(0x3B + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
        set(0x57, SDL_SCANCODE_F11);
        set(0x58, SDL_SCANCODE_F12);
        set(0x47, SDL_SCANCODE_KP_7);
        set(0x48, SDL_SCANCODE_KP_8);
        set(0x49, SDL_SCANCODE_KP_9);
        set(0x4A, SDL_SCANCODE_KP_MINUS);
        set(0x4B, SDL_SCANCODE_KP_4);
        set(0x4C, SDL_SCANCODE_KP_5);
        set(0x4D, SDL_SCANCODE_KP_6);
        set(0x4E, SDL_SCANCODE_KP_PLUS);
        set(0x4F, SDL_SCANCODE_KP_1);
        set(0x50, SDL_SCANCODE_KP_2);
        set(0x51, SDL_SCANCODE_KP_3);
        set(0x52, SDL_SCANCODE_KP_0);
        set(0x53, SDL_SCANCODE_KP_PERIOD);
        set(0x9C, SDL_SCANCODE_KP_ENTER);
        set(0x9D, SDL_SCANCODE_RCTRL);
        set(0xB5, SDL_SCANCODE_KP_DIVIDE);
        set(0xB8, SDL_SCANCODE_RALT);
        set(0xC7, SDL_SCANCODE_HOME);
        set(0xC8, SDL_SCANCODE_UP);
        set(0xC9, SDL_SCANCODE_PAGEUP);
        set(0xCB, SDL_SCANCODE_LEFT);
        set(0xCD, SDL_SCANCODE_RIGHT);
        set(0xCF, SDL_SCANCODE_END);
        set(0xD0, SDL_SCANCODE_DOWN);
        set(0xD1, SDL_SCANCODE_PAGEDOWN);
        set(0xD2, SDL_SCANCODE_INSERT);
        set(0xD3, SDL_SCANCODE_DELETE);
        return t;
    }();
    return dik >= 0 && dik < 256 ? table[dik] : SDL_SCANCODE_UNKNOWN;
}

int DikFor(int scancode) {
    static const std::array<int, SDL_NUM_SCANCODES> table = [] {
        std::array<int, SDL_NUM_SCANCODES> t{};
        // Counting down lets the lowest code win if two ever share a scancode. Code 0 is left out
        // because 0 is the answer for no key.
        for (int code = 255; code > 0; --code) {
            const int sc = ScancodeFor(code);
            // Codes without a key come back as 0 and are skipped. For 0x9C the keypad Enter slot
            // receives 156.
            if (sc > 0 && sc < SDL_NUM_SCANCODES) t[sc] = code;
        }
        return t;
    }();
    return scancode > 0 && scancode < SDL_NUM_SCANCODES ? table[scancode] : 0;
}

}  // namespace kit
