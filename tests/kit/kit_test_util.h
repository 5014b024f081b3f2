// Shared by the kit's tests: a fresh headless kit in a temporary folder per test, and small
// helpers to write fixture files and read the screen.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "kit.h"
#include "kit_control.h"

// Heap allocations made so far by this process (alloc_count.cpp).
long long AllocationCount();

struct Rgb {
    int r, g, b;
};

// Works by changing the current folder, so relative names in the tests and the kit's Log.txt land
// in the temporary one. That folder belongs to the whole process, so these tests cannot run side
// by side on threads.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        // Must come before InitKit, which creates the log in the current folder.
        std::filesystem::current_path(dir_);
        KitReset();
        KitSelectBackend(KitBackend::Headless);
        ASSERT_EQ(InitKit(), 0);
    }
    void TearDown() override {
        // Ends the kit while its folder is still current, then steps out before the member that
        // owns the folder is destroyed.
        KitReset();
        std::filesystem::current_path(home_);
    }

    static void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const std::string& name) {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The size is asked for on every call, so it is right after a mode change. Coordinates are not
    // checked and must lie on the screen.
    static std::uint32_t Pixel(int x, int y) {
        int w = 0, h = 0;
        const std::uint32_t* px = nullptr;
        KitScreen(&w, &h, &px);
        return px[static_cast<std::size_t>(y) * w + x];
    }
    static std::vector<std::uint32_t> ScreenCopy() {
        int w = 0, h = 0;
        const std::uint32_t* px = nullptr;
        KitScreen(&w, &h, &px);
        return std::vector<std::uint32_t>(px, px + static_cast<std::size_t>(w) * h);
    }

    // A 24-bit BMP (no alpha channel) from 0x00RRGGBB pixels.
    static void SaveBmp(const std::string& path, int w, int h, const std::vector<std::uint32_t>& rgb) {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows can be padded, so they are stepped by pitch: 3 pixels take 9 bytes of a
                // 12-byte row.
                auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + 3 * x;
                std::uint32_t c = rgb[static_cast<std::size_t>(y) * w + x];
                p[0] = c >> 16 & 0xFF;
                p[1] = c >> 8 & 0xFF;
                p[2] = c & 0xFF;
            }
        ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
        SDL_FreeSurface(s);
    }
    // A PNG with its own alpha channel from 0xAARRGGBB pixels.
    static void SavePngRgba(const std::string& path, int w, int h, const std::vector<std::uint32_t>& argb) {
        // This format packs a pixel just as the argument does, so values are stored unchanged.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch)[x] =
                    argb[static_cast<std::size_t>(y) * w + x];
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
    }

    std::filesystem::path home_;
    common::TempDir temp_{"kit"};
    // Refers into temp_, so it must be declared after it.
    const std::filesystem::path& dir_ = temp_.Path();
};
