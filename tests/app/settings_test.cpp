// The remembered window and music settings and the player's keys: what the file says, what a
// broken file gives (the defaults and a line naming the file and the line; for a [keys] line, the
// defaults of that entry only), where the file lives, and writing it so that a crash or a
// read-only folder can never leave half a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/small_disk.h"
#include "common/temp_dir.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

using Notes = std::vector<std::string>;

std::string Joined(const Notes& notes) {
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    return all;
}

// Keys by SDL's names, as a player writes them.
std::vector<int> Named(std::initializer_list<const char*> names) {
    std::vector<int> keys;
    for (const char* name : names) {
        keys.push_back(KitKeyFromName(name));
        EXPECT_GE(keys.back(), 0) << name;
    }
    return keys;
}

class Settings : public ::testing::Test {
protected:
    common::TempDir temp_{"settings"};
    std::string path_ = (temp_ / "brakmoor" / "settings.ini").string();
};

TEST_F(Settings, WhatIsSavedReadsBackTheSame) {
    KitKeyMap ownKeys = KitDefaultKeys();
    ownKeys[static_cast<int>(KitAction::Up)] = Named({"I", "Keypad 8"});
    ownKeys[static_cast<int>(KitAction::Start)] = Named({"Return", "Left Shift"});
    ownKeys[static_cast<int>(KitAction::Pause)] = {};
    const KitPresentation cases[] = {
        {},
        {true, 3, KitScaling::Smooth, 2000, 1500, 0, true},
        {false, 0, KitScaling::Fit, 1024, 700, 50, false, ownKeys},
        {false, 16, KitScaling::Integer, 0, 0, 100, true},
    };
    for (const KitPresentation& want : cases) {
        std::string error;
        ASSERT_TRUE(SaveSettings(path_, want, &error)) << error;
        KitPresentation got{true, 9, KitScaling::Fit, 1, 1, 7, true, {}};
        EXPECT_EQ(LoadSettings(path_, &got), Notes{}) << FormatSettings(want);
        EXPECT_EQ(got, want) << FormatSettings(want);
    }
    // Only the file itself is left: no temporary beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(temp_ / "brakmoor")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(Settings, AMissingFileGivesTheDefaultsSilently) {
    KitPresentation got{true, 2, KitScaling::Fit, 5, 5};
    EXPECT_EQ(LoadSettings(path_, &got), Notes{});
    EXPECT_EQ(got, KitPresentation{});
}

TEST_F(Settings, HandWrittenFilesWithCommentsSectionsAndSpacing) {
    common::WriteFile(path_,
                      "; mine\r\n[window]\r\n  mode=fullscreen \r\n\r\n# scale next\r\nscale =  4\r\n"
                      "scaling\t= smooth\r\nwindow = 1280x720\r\nmusic=30\r\nmuted =yes\r\n");
    KitPresentation got;
    EXPECT_EQ(LoadSettings(path_, &got), Notes{});
    EXPECT_EQ(got, (KitPresentation{true, 4, KitScaling::Smooth, 1280, 720, 30, true}));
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
        {"music = 101\n", 1},
        {"music = -1\n", 1},
        {"mode = fullscreen\nmusic = loud\n", 2},
        {"muted = maybe\n", 1},
        // A [keys] section after it does not make a window line good.
        {"scale = 0\n[keys]\nup = I\n", 1},
    };
    for (const Case& c : cases) {
        common::WriteFile(path_, c.text);
        KitPresentation got{true, 2, KitScaling::Fit, 5, 5, 3, true};
        const Notes notes = LoadSettings(path_, &got);
        ASSERT_EQ(notes.size(), 1u) << c.text << " -> " << Joined(notes);
        const std::string& note = notes[0];
        got.keys = KitDefaultKeys();
        EXPECT_EQ(got, KitPresentation{}) << c.text;
        EXPECT_NE(note.find(path_), std::string::npos) << note;
        EXPECT_NE(note.find("line " + std::to_string(c.line) + " "), std::string::npos)
            << c.text << " -> " << note;
    }
}

// A [keys] section: each entry's keys by SDL's names, several to a line; a line at fault costs
// that entry only, with one note naming the file and the line. Every case must leave each of the
// game's six with a key and no key in two places.
TEST_F(Settings, KeysSectionEntriesAndFaults) {
    struct Case {
        const char* name;
        const char* text;
        std::map<KitAction, std::vector<int>> keys;  // entries that differ from the defaults
        std::set<int> faultLines;                    // the lines the notes name, one note each
    };
    using A = KitAction;
    const Case cases[] = {
        {"none", "mode = window\n", {}, {}},
        {"up on I alone", "[keys]\nup = I\n", {{A::Up, Named({"I"})}}, {}},
        {"names of several words, any case",
         "[keys]\nleft = left shift  Keypad 4\nstart = return SPACE\n",
         {{A::Left, Named({"Left Shift", "Keypad 4"})}, {A::Start, Named({"Return", "Space"})}},
         {}},
        {"minus and equals",
         "[keys]\nvolume_up = = Keypad +\nvolume_down = -\n",
         {{A::VolumeUp, Named({"=", "Keypad +"})}},
         {}},
        {"a window key may have none", "[keys]\npause =\n", {{A::Pause, {}}}, {}},
        {"unknown key name", "[keys]\nup = I\ndown = Down Sss\n", {{A::Up, Named({"I"})}}, {3}},
        {"a key twice in its line", "[keys]\ndown = S S\n", {}, {2}},
        {"a key already another's", "[keys]\nup = X\ndown = Down X\n", {{A::Up, Named({"X"})}}, {3}},
        {"the fullscreen key", "[keys]\npause = F11\n", {}, {2}},
        {"none for a game key", "[keys]\nback =\n", {}, {2}},
        {"no such entry", "[keys]\njump = Space\nup = I\n", {{A::Up, Named({"I"})}}, {2}},
        {"no equals sign", "[keys]\nup I\n", {}, {2}},
        {"an entry twice", "[keys]\nup = I\n\nup = K\n", {}, {4}},
        // The player's choice beats a default: right keeps only the arrow.
        {"a default taken", "[keys]\nup = D\n", {{A::Up, Named({"D"})}, {A::Right, Named({"Right"})}}, {}},
        {"the pause key made a game key",
         "[keys]\nstart = P\n",
         {{A::Start, Named({"P"})}, {A::Pause, Named({"Pause"})}},
         {}},
        // Taking every key of a game key that keeps its defaults: the line that did so is dropped.
        {"all of right's keys taken", "[keys]\nup = Right D\n", {}, {2}},
        {"all of back's taken, twice over",
         "[keys]\nup = Z\ndown = I\nleft = Z\n",
         {{A::Down, Named({"I"})}},
         {2, 4}},
        {"other sections read as the window's",
         "[window]\nmode = fullscreen\n[keys]\nup = I\n",
         {{A::Up, Named({"I"})}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::WriteFile(path_, c.text);
        KitPresentation got;
        const Notes notes = LoadSettings(path_, &got);
        std::set<int> lines;
        for (const std::string& note : notes) {
            EXPECT_NE(note.find("settings file " + path_ + " line "), std::string::npos) << note;
            lines.insert(std::stoi(note.substr(note.find(" line ") + 6)));
        }
        EXPECT_EQ(lines, c.faultLines) << Joined(notes);
        EXPECT_EQ(notes.size(), c.faultLines.size()) << Joined(notes);
        KitKeyMap want = KitDefaultKeys();
        for (const auto& [action, keys] : c.keys) want[static_cast<int>(action)] = keys;
        for (int a = 0; a < KitActionCount; ++a)
            EXPECT_EQ(got.keys[a], want[a]) << KitActionName(static_cast<KitAction>(a));
        std::set<int> all;
        for (int a = 0; a < KitActionCount; ++a) {
            if (a < KitGameActions) {
                EXPECT_FALSE(got.keys[a].empty()) << KitActionName(static_cast<KitAction>(a));
            }
            for (int key : got.keys[a]) EXPECT_TRUE(all.insert(key).second) << KitKeyName(key) << " twice";
        }
    }
}

TEST_F(Settings, AFaultInOnePartLeavesTheOtherAsRead) {
    common::WriteFile(path_, "scale = huge\n[keys]\nup = I\n");
    KitPresentation got;
    EXPECT_EQ(LoadSettings(path_, &got).size(), 1u);
    EXPECT_EQ(got.scale, 0);
    EXPECT_EQ(got.keys[static_cast<int>(KitAction::Up)], Named({"I"}));

    common::WriteFile(path_, "scale = 3\nmusic = 40\n[keys]\nup = Nothing\n");
    EXPECT_EQ(LoadSettings(path_, &got).size(), 1u);
    EXPECT_EQ(got.scale, 3);
    EXPECT_EQ(got.music, 40);
    EXPECT_EQ(got.keys, KitDefaultKeys());
}

// The file the game writes shows a player every key setting and its default.
TEST_F(Settings, TheWrittenFileListsEveryKeyAndTheDefaults) {
    const std::string text = FormatSettings({});
    for (const char* line : {"music = 100", "muted = no", "[keys]", "up = Up W", "down = Down S",
                             "left = Left A", "right = Right D", "start = R", "back = Z", "pause = P Pause",
                             "mute = M", "volume_down = -", "volume_up = ="})
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in\n" << text;
    EXPECT_NE(text.find("# The defaults:"), std::string::npos) << text;
    KitPresentation changed;
    changed.keys[static_cast<int>(KitAction::Up)] = Named({"I"});
    const std::string mine = FormatSettings(changed);
    EXPECT_NE(mine.find("\nup = I\n"), std::string::npos) << mine;
    EXPECT_NE(mine.find("up = Up W"), std::string::npos) << "the default is still told:\n" << mine;
}

TEST_F(Settings, AFolderInPlaceOfTheFileGivesTheDefaultsAndALine) {
    fs::create_directories(path_);
    KitPresentation got{true, 2, KitScaling::Fit, 5, 5};
    const std::string note = Joined(LoadSettings(path_, &got));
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
    EXPECT_EQ(LoadSettings(path_, &got), Notes{});
    EXPECT_EQ(got, old);
}

// A full disk: the old file stays as it was, no temporary file is left, and the reason names the
// file.
TEST(SettingsOnAFullDisk, KeepTheOldFileWhole) {
    common::SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string path = (disk / "brakmoor" / "settings.ini").string();
    std::string error;
    const KitPresentation old{false, 2, KitScaling::Integer, 0, 0};
    ASSERT_TRUE(SaveSettings(path, old, &error)) << error;
    const std::string before = common::ReadFile(path);
    disk.Fill(0);
    EXPECT_FALSE(SaveSettings(path, {true, 3, KitScaling::Smooth, 1280, 960}, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(common::ReadFile(path), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk / "brakmoor"))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"settings.ini"});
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
