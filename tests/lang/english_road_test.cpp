// The replay runner with --lang en along the whole road: the title, the stage-1 message, every
// stage's caption, the panel through all twelve stages, stage clear, the ending, back to the title,
// then a second game lost to the flood (every flood level and "time up"). Beside a run of the same
// input without --lang, every frame must be the same but for its texts; each text stands at the
// same place in the same colour, reads as en.po's translation with the same numbers, and ends
// within its width on the screen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker.h"
#include "common/json.h"
#include "common/run.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One translation of po/en.po, with a pattern that matches the id once its numbers are filled in.
struct Entry {
    std::string id, text;
    std::regex pattern;
};

std::string Unquote(const std::string& line) {
    std::string out;
    std::size_t begin = line.find('"'), end = line.rfind('"');
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (line[i] != '\\' || i + 1 == end) {
            out += line[i];
            continue;
        }
        char c = line[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

std::vector<Entry> ReadCatalogue(const fs::path& path) {
    std::vector<Entry> entries;
    std::string id, text, *into = nullptr;
    auto finish = [&] {
        if (!id.empty()) {
            std::string pattern;
            for (std::size_t i = 0; i < id.size(); ++i) {
                char c = id[i];
                if (c == '%' && i + 1 < id.size() && id[i + 1] == '%') {
                    pattern += '%';
                    ++i;
                } else if (c == '%') {
                    i = id.find_first_of("diu", i);  // the game's texts take integers only
                    pattern += "(-?[0-9]+)";
                } else {
                    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                        pattern += '\\';
                    pattern += c;
                }
            }
            entries.push_back({id, text, std::regex(pattern)});
        }
        id.clear();
        text.clear();
        into = nullptr;
    };
    for (const std::string& line : common::Lines(common::ReadFile(path))) {
        if (line.rfind("msgid ", 0) == 0) {
            finish();
            into = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            into = &text;
        } else if (line.empty() || line[0] != '"') {
            continue;
        }
        if (into) *into += Unquote(line);
    }
    finish();
    return entries;
}

// The translation with the numbers the game put into the id, in the same order and formats.
std::string Fill(const std::string& format, const std::vector<int>& numbers) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
        } else if (format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            std::size_t end = format.find_first_of("diu", i);
            char piece[64];
            std::snprintf(piece, sizeof piece, format.substr(i, end + 1 - i).c_str(),
                          next < numbers.size() ? numbers[next] : 0);
            ++next;
            out += piece;
            i = end;
        }
    }
    return out;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture Load(const fs::path& path) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return p;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!rgb) return p;
    p.width = rgb->w;
    p.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(rgb->pixels) + static_cast<std::size_t>(y) * rgb->pitch);
        for (int x = 0; x < rgb->w; ++x) p.pixels.push_back(row[x] & 0xFFFFFF);
    }
    SDL_FreeSurface(rgb);
    return p;
}

const char* KeyName(const RouteStep& step) {
    if (step.dirX > 0) return "Right";
    if (step.dirX < 0) return "Left";
    if (step.dirY > 0) return "Down";
    return "Up";
}

// Every stage along the checker's shortest routes, the ending, Z to the title, R, and then no key
// until the flood has taken the second game. Returns the input script; sets the last frame.
std::string RoadScript(int* lastFrame) {
    std::ostringstream script;
    script << "3 keys R\n4 keys\n";
    int frame = 140;  // stage 1's play begins after its 120-frame message
    bool keyCarried = false;
    for (int stage = 1; stage <= StageCount; ++stage) {
        StageCheck check = CheckStage(BRAKMOOR_ROOT_DIR, stage);
        // Stage 12 begins holding the key when stage 11's route ended with it.
        const SolveResult& solved = stage == 12 && keyCarried ? check.withKey : check.withoutKey;
        keyCarried = stage == 11 && solved.keyAtExit;
        EXPECT_TRUE(solved.exitReached) << "stage " << stage << " has no route";
        for (const RouteStep& step : solved.route) {
            script << frame << " keys " << KeyName(step) << "\n" << frame + 1 << " keys\n";
            frame += 12;
        }
        frame += 128;  // the end delay, the next caption and its first frame
    }
    int zFrame = frame + 470;  // the ending's last picture takes Z from its 390th frame on
    int rFrame = zFrame + 30;
    script << zFrame << " keys Z\n"
           << zFrame + 1 << " keys\n"
           << rFrame << " keys R\n"
           << rFrame + 1 << " keys\n";
    // The message, a minute of flooding, the 60 frames before the game-over picture, and a few of it.
    *lastFrame = rFrame + 120 + 3600 + 60 + 30;
    return script.str();
}

common::RunResult Replay(const std::vector<std::string>& options) {
    std::vector<std::string> args = {BRAKMOOR_REPLAY};
    args.insert(args.end(), options.begin(), options.end());
    return common::RunProgram(args, BRAKMOOR_ROOT_DIR);
}

struct SeenText {
    int frame, x, y;
    std::uint32_t rgb;
};

TEST(EnglishRoad, EveryTextInEnglishAtItsPlaceAndColourWithinItsWidth) {
    const std::vector<Entry> catalogue = ReadCatalogue(fs::path(BRAKMOOR_ROOT_DIR) / "po" / "en.po");
    ASSERT_GT(catalogue.size(), 1u);

    common::TempDir dir("english-road");
    int lastFrame = 0;
    common::WriteFile(dir / "input.txt", RoadScript(&lastFrame));
    const std::vector<std::string> common = {"--frames", std::to_string(lastFrame), "--input",
                                             (dir / "input.txt").string()};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), common.begin(), common.end());
        return more;
    };
    common::RunResult own = Replay(with({"--trace", (dir / "own.jsonl").string()}));
    ASSERT_EQ(own.exitCode, 0) << own;
    common::RunResult english = Replay(with({"--lang", "en", "--trace", (dir / "en.jsonl").string()}));
    ASSERT_EQ(english.exitCode, 0) << english;

    std::vector<common::Json> ownTrace = common::ParseJsonLines(common::ReadFile(dir / "own.jsonl"));
    std::vector<common::Json> enTrace = common::ParseJsonLines(common::ReadFile(dir / "en.jsonl"));
    ASSERT_EQ(enTrace.size(), ownTrace.size());
    ASSERT_EQ(static_cast<int>(ownTrace.size()), lastFrame);
    EXPECT_EQ(ownTrace.back()["scene"].Int(), SceneGameOver) << "the road did not end lost to the flood";

    std::map<std::string, SeenText> firstSeen;  // per message id: where it was first drawn
    std::set<int> scenes;
    int faults = 0;
    for (std::size_t i = 0; i < ownTrace.size() && faults < 20; ++i) {
        const common::Json &a = ownTrace[i], &b = enTrace[i];
        const int frame = a["frame"].Int();
        scenes.insert(a["scene"].Int());
        // The same game: only the texts may differ.
        for (const auto& [name, value] : a.Members()) {
            if (name == "texts") continue;
            if (value.Dump() != b[name].Dump()) {
                ADD_FAILURE() << "frame " << frame << ": " << name << " " << value.Dump() << " became "
                              << b[name].Dump();
                ++faults;
            }
        }
        const common::Json &ownTexts = a["texts"], &enTexts = b["texts"];
        if (ownTexts.Size() != enTexts.Size()) {
            ADD_FAILURE() << "frame " << frame << ": " << ownTexts.Dump() << " became " << enTexts.Dump();
            ++faults;
            continue;
        }
        for (std::size_t t = 0; t < ownTexts.Size(); ++t) {
            const common::Json &o = ownTexts[t], &e = enTexts[t];
            const std::string where =
                "frame " + std::to_string(frame) + ": " + o.Dump() + " became " + e.Dump();
            if (o["x"].Int() != e["x"].Int() || o["y"].Int() != e["y"].Int() ||
                o["rgb"].Dump() != e["rgb"].Dump()) {
                ADD_FAILURE() << where << " (moved or recoloured)";
                ++faults;
            }
            const std::string& ownText = o["text"].Str();
            const std::string& enText = e["text"].Str();
            const Entry* entry = nullptr;
            std::smatch match;
            for (const Entry& candidate : catalogue) {
                if (std::regex_match(ownText, match, candidate.pattern)) {
                    entry = &candidate;
                    break;
                }
            }
            if (!entry) {
                ADD_FAILURE() << where << ": the game drew a text en.po does not have";
                ++faults;
                continue;
            }
            std::vector<int> numbers;
            for (std::size_t m = 1; m < match.size(); ++m) numbers.push_back(std::stoi(match[m].str()));
            const std::string expected = Fill(entry->text, numbers);
            bool ascii = true;
            for (unsigned char c : enText) ascii = ascii && c < 0x80;
            if (enText != expected || !ascii) {
                ADD_FAILURE() << where << ": expected \"" << expected << "\"";
                ++faults;
            }
            const auto& rgb = o["rgb"];
            firstSeen.emplace(
                entry->id,
                SeenText{frame, o["x"].Int(), o["y"].Int(),
                         static_cast<std::uint32_t>(rgb[0].Int() << 16 | rgb[1].Int() << 8 | rgb[2].Int())});
        }
    }
    ASSERT_EQ(faults, 0);
    // The road passes every scene and draws every text of the catalogue.
    EXPECT_EQ(scenes, (std::set<int>{SceneTitle, SceneStageIntro, ScenePlay, SceneEnding, SceneGameOver}));
    for (const Entry& entry : catalogue) {
        EXPECT_TRUE(firstSeen.count(entry.id)) << "never drawn on the road: \"" << entry.id << "\"";
    }

    // Pictures of the frame where each text was first drawn, in both languages.
    std::set<int> frames;
    for (const auto& [id, seen] : firstSeen) frames.insert(seen.frame);
    std::vector<std::string> ownShots = {"--frames", std::to_string(*frames.rbegin()), "--input",
                                         (dir / "input.txt").string()};
    std::vector<std::string> enShots = ownShots;
    enShots.insert(enShots.end(), {"--lang", "en"});
    for (int f : frames) {
        ownShots.insert(ownShots.end(),
                        {"--screenshot",
                         std::to_string(f) + ":" + (dir / ("own" + std::to_string(f) + ".png")).string()});
        enShots.insert(
            enShots.end(),
            {"--screenshot", std::to_string(f) + ":" + (dir / ("en" + std::to_string(f) + ".png")).string()});
    }
    ASSERT_EQ(Replay(ownShots).exitCode, 0);
    ASSERT_EQ(Replay(enShots).exitCode, 0);
    ASSERT_EQ(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, IMG_INIT_PNG);

    for (const auto& [id, seen] : firstSeen) {
        const std::string label = "\"" + id + "\" at (" + std::to_string(seen.x) + ", " +
                                  std::to_string(seen.y) + ") in frame " + std::to_string(seen.frame);
        Picture own = Load(dir / ("own" + std::to_string(seen.frame) + ".png"));
        Picture en = Load(dir / ("en" + std::to_string(seen.frame) + ".png"));
        ASSERT_EQ(own.width, 800) << label;
        ASSERT_EQ(en.width, 800) << label;
        // The panel gives its texts 200 pixels from x = 590; elsewhere a text must end at least a
        // character's width before the screen's edge.
        const int limit = seen.x >= 590 ? seen.x + 200 : 800 - 8;
        int inked = 0, past = 0, changed = 0;
        for (int y = seen.y; y < seen.y + 16; ++y) {
            for (int x = seen.x; x < 800; ++x) {
                bool ink = en.At(x, y) == seen.rgb && own.At(x, y) != seen.rgb;
                if (x < limit) {
                    inked += ink;
                    changed += en.At(x, y) != own.At(x, y);
                } else {
                    past += en.At(x, y) != own.At(x, y);
                }
            }
        }
        EXPECT_GT(inked, 0) << label << ": no English drawn in its colour";
        EXPECT_GT(changed, 0) << label << ": the picture shows no other text than the game's own";
        EXPECT_EQ(past, 0) << label << ": the English runs past x = " << limit;
    }
    IMG_Quit();
}

}  // namespace
