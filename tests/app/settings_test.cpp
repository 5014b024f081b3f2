// The remembered window settings: what the file says, what a broken file gives (the defaults and
// a line naming the file and the line), where the file lives, and writing it so that a crash or
// a read-only folder can never leave half a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

class Settings : public ::testing::Test {
protected:
    common::TempDir temp_{"settings"};
    std::string path_ = (temp_ / "brakmoor" / "settings.ini").string();
};

TEST_F(Settings, WhatIsSavedReadsBackTheSame) {
    const KitPresentation cases[] = {
        {},
        {true, 3, KitScaling::Smooth, 2000, 1500},
        {false, 0, KitScaling::Fit, 1024, 700},
        {false, 16, KitScaling::Integer, 0, 0},
    };
    for (const KitPresentation& want : cases) {
        std::string error;
        ASSERT_TRUE(SaveSettings(path_, want, &error)) << error;
        KitPresentation got{true, 9, KitScaling::Fit, 1, 1};
        EXPECT_EQ(LoadSettings(path_, &got), "");
        EXPECT_EQ(got, want) << FormatSettings(want);
    }
    // Only the file itself is left: no temporary beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(temp_ / "brakmoor")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(Settings, AMissingFileGivesTheDefaultsSilently) {
    KitPresentation got{true, 2, KitScaling::Fit, 5, 5};
    EXPECT_EQ(LoadSettings(path_, &got), "");
    EXPECT_EQ(got, KitPresentation{});
}

TEST_F(Settings, HandWrittenFilesWithCommentsSectionsAndSpacing) {
    common::WriteFile(path_,
                      "; mine\r\n[window]\r\n  mode=fullscreen \r\n\r\n# scale next\r\nscale =  4\r\n"
                      "scaling\t= smooth\r\nwindow = 1280x720\r\n");
    KitPresentation got;
    EXPECT_EQ(LoadSettings(path_, &got), "");
    EXPECT_EQ(got, (KitPresentation{true, 4, KitScaling::Smooth, 1280, 720}));
}

TEST_F(Settings, AMalformedLineGivesTheDefaultsAndNamesTheFileAndLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"mode = window\nscale = 0\n", 2},
        {"scale = 17\n", 1},
        {"scale = -2\n", 1},
        {"mode = window\n\nmode = windowed\n", 3},
        {"scaling = linear\n", 1},
        {"window = 1600\n", 1},
        {"window = 1600x\n", 1},
        {"window = x1200\n", 1},
        {"window = 0x1200\n", 1},
        {"scael = 3\n", 1},
        {"mode window\n", 1},
        {"# fine\nmode = fullscreen\nscale = 2\n\x01\xff\n", 4},
    };
    for (const Case& c : cases) {
        common::WriteFile(path_, c.text);
        KitPresentation got{true, 2, KitScaling::Fit, 5, 5};
        std::string note = LoadSettings(path_, &got);
        EXPECT_EQ(got, KitPresentation{}) << c.text;
        EXPECT_NE(note.find(path_), std::string::npos) << note;
        EXPECT_NE(note.find("line " + std::to_string(c.line) + " "), std::string::npos)
            << c.text << " -> " << note;
    }
}

TEST_F(Settings, AFolderInPlaceOfTheFileGivesTheDefaultsAndALine) {
    fs::create_directories(path_);
    KitPresentation got{true, 2, KitScaling::Fit, 5, 5};
    std::string note = LoadSettings(path_, &got);
    EXPECT_EQ(got, KitPresentation{});
    EXPECT_NE(note.find(path_), std::string::npos) << note;
}

TEST_F(Settings, AFolderThatCannotBeWrittenKeepsTheOldFileWhole) {
    std::string error;
    KitPresentation old{false, 2, KitScaling::Integer, 0, 0};
    ASSERT_TRUE(SaveSettings(path_, old, &error)) << error;
    std::string target = path_;
    if (geteuid() == 0) {
        // Permissions do not stop root: a folder of the proc file system does.
        target = "/proc/self/fdinfo/brakmoor/settings.ini";
    } else {
        ASSERT_EQ(chmod((temp_ / "brakmoor").c_str(), 0555), 0);
    }
    EXPECT_FALSE(SaveSettings(target, {true, 3, KitScaling::Smooth, 100, 100}, &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    chmod((temp_ / "brakmoor").c_str(), 0755);
    KitPresentation got;
    EXPECT_EQ(LoadSettings(path_, &got), "");
    EXPECT_EQ(got, old);
}

TEST(SettingsPath, ConfigHomeThenHome) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string savedConfig = config ? config : "", savedHome = home ? home : "";
    struct Case {
        const char *config, *home, *want;
    } cases[] = {
        {"/c", "/h", "/c/brakmoor/settings.ini"},
        {nullptr, "/h", "/h/.config/brakmoor/settings.ini"},
        {"", "/h", "/h/.config/brakmoor/settings.ini"},
        {"relative", "/h", "/h/.config/brakmoor/settings.ini"},  // not absolute: ignored
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(SettingsPath(), c.want) << (c.config ? c.config : "(unset)");
    }
    config ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    home ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
