// The kit: window, drawing, text, keyboard, music and file reading.
// The game reaches the outside world only through these calls.
#pragma once

#include <cstdint>

// DirectInput key codes (physical key positions).
constexpr int KeyEscape = 0x01;
constexpr int KeyR = 0x13;
constexpr int KeyZ = 0x2C;
constexpr int KeyUp = 0xC8;
constexpr int KeyDown = 0xD0;
constexpr int KeyLeft = 0xCB;
constexpr int KeyRight = 0xCD;

// PlayMusicFile modes.
constexpr int MusicOnce = 1;
constexpr int MusicLoop = 3;

// Colour value as returned by MakeColor: 0x00RRGGBB (32-bit screen, exact).
using KitColor = std::uint32_t;

// Window and frame loop.
int ChangeWindowMode(bool windowed);
int InitKit();  // 0, or -1 (second instance, no display, ...)
int SetWindowTitle(const char* text);
int ProcessFrameMessages();  // 0 go on, -1 window closed; blocks while inactive
int ClearDrawTarget();
int PresentBackBuffer();  // shows the frame and paces the loop at 60 per second
int EndKit();

// Screen and pictures.
int SelectBackBuffer();
int SetScreenMode(int width, int height, int bits, int refresh);
int SetClearColor(int r, int g, int b);
int SetTransparentColor(int r, int g, int b);
int LoadImageFile(const char* path);  // handle > 0, or -1
int LoadTileSheet(const char* path, int total, int across, int down, int width, int height,
                  int* handles);  // 0, or -1
int DrawImage(int x, int y, int handle, bool transparent);
int DrawFilledBox(int x1, int y1, int x2, int y2, KitColor color);
int DrawLineSegment(int x1, int y1, int x2, int y2, KitColor color);
KitColor MakeColor(int r, int g, int b);
int DrawFormattedText(int x, int y, KitColor color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Texts in the player's language. The game's own texts are the message ids: LocalizeText gives
// the chosen translation of one, with the same format arguments, or the text itself when no
// translation is chosen or has it. The compiler checks the arguments against the id.
const char* LocalizeText(const char* text) __attribute__((format_arg(1)));
// Marks a text kept in a table for the catalogue; it is passed through LocalizeText where drawn.
constexpr const char* TextId(const char* text) {
    return text;
}

// Keyboard.
int IsKeyDown(int code);

// Music.
int PlayMusicFile(const char* path, int mode);
int IsMusicPlaying();  // 1 playing, 0 none or finished, -1 no sound device
int StopMusicPlayback();

// Time.
int WaitMilliseconds(int ms);

// File reading.
int FileRead_open(const char* path);  // handle > 0, 0 if it cannot be opened
int FileRead_scanFormatted(int handle, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int FileRead_readLine(char* buffer, int size, int handle);
int FileRead_closeFile(int handle);
