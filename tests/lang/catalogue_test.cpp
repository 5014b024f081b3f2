// The kit's side of translation: which catalogue the language variables lead to, reading .mo
// files (good, damaged and of the wrong kind), and the lookup the game calls around its texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run.h"
#include "common/temp_dir.h"
#include "kit.h"
#include "kit_control.h"
#include "kit_lang.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The four values stand in the order KitLanguageCandidates takes them. Null means the variable is
// not set, and "" means it is set but empty.
struct CandidateCase {
    const char* name;
    const char *language, *lcAll, *lcMessages, *lang;
    // Names in the order they are to be tried, the most specific first. An empty list means the
    // game keeps its own texts.
    Names expected;
};

TEST(LanguageCandidates, FollowGettextOrderAndStopAtTheGamesOwnLanguage) {
    // The name loses its codeset first and then its territory, so a catalogue installed simply as
    // en still serves en_US.UTF-8.
    const Names enUs = {"en_US.UTF-8", "en_US", "en"};
    // An entry in LANGUAGE can end the list or merely be skipped. In "fr:ja_JP:en" the Japanese
    // entry ends it, as the game's own texts are already Japanese, so en is not reached and only
    // fr remains. In "../../tmp/x:en" the path is passed over and en still counts. LANGUAGE is
    // consulted only when the locale is something other than C, POSIX or nothing.
    const CandidateCase cases[] = {
        {"nothing set is the C locale", nullptr, nullptr, nullptr, nullptr, {}},
        {"LANG alone", nullptr, nullptr, nullptr, "en_US.UTF-8", enUs},
        {"empty variables count as unset", "", "", "", "en_US.UTF-8", enUs},
        {"LC_ALL before LC_MESSAGES before LANG", nullptr, "en_US.UTF-8", "de_DE", "fr_FR", enUs},
        {"LC_MESSAGES before LANG", nullptr, nullptr, "en_US.UTF-8", "ja_JP.UTF-8", enUs},
        {"C locale translates nothing", nullptr, nullptr, nullptr, "C", {}},
        {"POSIX locale translates nothing", nullptr, nullptr, nullptr, "POSIX", {}},
        {"LC_ALL=C wins over an English LANG", nullptr, "C", nullptr, "en_US.UTF-8", {}},
        {"LANGUAGE is ignored in the C locale", "en", nullptr, nullptr, "C", {}},
        {"LANGUAGE is ignored with no locale at all", "en", nullptr, nullptr, nullptr, {}},
        {"C.UTF-8 alone is untranslated", nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {"C.UTF-8 is not the C locale for LANGUAGE", "en", nullptr, nullptr, "C.UTF-8", {"en"}},
        {"LANGUAGE replaces the locale", "fr:en", nullptr, nullptr, "de_DE.UTF-8", {"fr", "en"}},
        {"empty LANGUAGE entries are skipped", "::en:", nullptr, nullptr, "de_DE", {"en"}},
        {"Japanese desktop", nullptr, nullptr, nullptr, "ja_JP.UTF-8", {}},
        {"Japanese first in LANGUAGE ends the list", "ja:en", nullptr, nullptr, "en_US.UTF-8", {}},
        {"Japanese later in LANGUAGE ends the list there",
         "fr:ja_JP:en",
         nullptr,
         nullptr,
         "en_US.UTF-8",
         {"fr"}},
        {"C in LANGUAGE ends the list", "fr:C:en", nullptr, nullptr, "en_US.UTF-8", {"fr"}},
        {"modifier and codeset dropped one by one",
         nullptr,
         nullptr,
         nullptr,
         "en_GB.UTF-8@euro",
         {"en_GB.UTF-8@euro", "en_GB@euro", "en_GB.UTF-8", "en_GB", "en@euro", "en"}},
        {"a name that is a path is never used", "../../tmp/x:en", nullptr, nullptr, "en_US", {"en"}},
    };
    for (const CandidateCase& c : cases) {
        EXPECT_EQ(KitLanguageCandidates(c.language, c.lcAll, c.lcMessages, c.lang), c.expected) << c.name;
    }
}

// Each test starts and ends with the game's own texts.
class Catalogue : public ::testing::Test {
protected:
    // The chosen catalogue is state shared by the whole process, so one left loaded would change
    // the texts seen by later tests.
    void SetUp() override { KitUseOwnTexts(); }
    void TearDown() override { KitUseOwnTexts(); }

    // Compiles a .po text with msgfmt into dir_/<name>.mo.
    std::string Compile(const std::string& name, const std::string& entries, const char* charset = "UTF-8",
                        std::vector<std::string> extra = {}) {
        const std::string po = (dir_ / (name + ".po")).string();
        const std::string mo = (dir_ / (name + ".mo")).string();
        // The entry with the empty msgid is the catalogue's header, and its charset is what the
        // kit checks on loading. The parameter changes only this label; the entries are written as
        // the bytes given.
        common::WriteFile(po, std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=") +
                                  charset + "\\n\"\n\n" + entries);
        std::vector<std::string> args = {"msgfmt", "-o", mo, po};
        args.insert(args.end(), extra.begin(), extra.end());
        common::RunResult run = common::RunProgram(args);
        // Not fatal, as a function that returns a value cannot use ASSERT. The path is returned
        // even when msgfmt failed.
        EXPECT_EQ(run.exitCode, 0) << run;
        return mo;
    }

    // googletest builds a new fixture object for each test, so file names need to be unique only
    // within one test.
    common::TempDir dir_{"catalogue"};
};

TEST_F(Catalogue, NoneChosenGivesEveryTextBackAsItIs) {
    const char* text = "ステージ%d";
    // Both sides are plain char pointers, so this compares addresses: the very same pointer must
    // come back, not an equal copy.
    EXPECT_EQ(LocalizeText(text), text);
    // Null passes straight through, so a caller need not test for it first.
    EXPECT_EQ(LocalizeText(nullptr), nullptr);
}

TEST_F(Catalogue, ShippedEnglishTranslatesEveryEntryToAsciiWithinThePanel) {
    const std::string mo = std::string(BRAKMOOR_LOCALE_DIR) + "/en/LC_MESSAGES/brakmoor.mo";
    std::string error;
    ASSERT_TRUE(KitUseCatalogue(mo, &error)) << error;
    // A load can succeed and still report entries it left out, so an empty error is a check of its
    // own: no shipped translation was refused.
    EXPECT_EQ(error, "");
    // Every text the game draws (a translation whose conversions differ would be left out, so
    // differing from the id shows they agree); "YOU ARE DIED" as it is.
    const char* ids[] = {"船が転覆し始めてしまった！！\n急いで甲板に上れ！！",
                         "ステージ%d",
                         "浸水状況：余裕",
                         "浸水状況：低",
                         "浸水状況：中",
                         "浸水状況：高",
                         "浸水状況：YOU ARE DIED",
                         "総合経過時間　　 %d:%02d:%02d",
                         "ステージ経過時間 %d:%02d:%02d",
                         "現在のステージ：%d",
                         "ゲームクリア",
                         "時間切れ"};
    for (const char* id : ids) {
        std::string text = LocalizeText(id);
        // With a std::string on one side this compares characters, not addresses.
        EXPECT_NE(text, id);
        // The loop variable is unsigned on purpose. In a signed char a byte such as 0xE6 would be
        // negative and pass the comparison.
        for (unsigned char c : text) EXPECT_LT(c, 0x80) << text;
    }
    EXPECT_NE(std::string(LocalizeText("浸水状況：YOU ARE DIED")).find("YOU ARE DIED"), std::string::npos);
    // A text the catalogue does not have comes back as the same pointer.
    const char* unknown = "知らない";
    EXPECT_EQ(LocalizeText(unknown), unknown);
    KitUseOwnTexts();
    const char* id = "時間切れ";
    EXPECT_EQ(LocalizeText(id), id);
}

TEST_F(Catalogue, EitherByteOrderReads) {
    const std::string entries = "msgid \"時間切れ\"\nmsgstr \"Time up\"\n";
    // A .mo file stores its numbers in either byte order, told apart by its magic number. Whatever
    // machine runs the test, one of the two files is in the foreign order and has to be swapped on
    // reading.
    for (const char* order : {"little", "big"}) {
        std::string mo =
            Compile(std::string("order-") + order, entries, "UTF-8", {std::string("--endianness=") + order});
        ASSERT_TRUE(KitUseCatalogue(mo)) << order;
        EXPECT_STREQ(LocalizeText("時間切れ"), "Time up") << order;
    }
}

TEST_F(Catalogue, TranslationWithOtherFormatArgumentsIsLeftOutAndNamed) {
    // msgfmt without --check accepts them; the kit must not pass a %s an int.
    const std::string mo = Compile("formats",
                                   "msgid \"a %d\"\nmsgstr \"A %s\"\n\n"
                                   "msgid \"b %d:%02d\"\nmsgstr \"B %d\"\n\n"
                                   "msgid \"c %d:%02d\"\nmsgstr \"C %02d-%d\"\n\n"
                                   "msgid \"d 100%% %d\"\nmsgstr \"D %d, 100%%\"\n\n"
                                   "msgid \"e\"\nmsgstr \"E %d\"\n\n"
                                   "msgid \"f %*d\"\nmsgstr \"F %d\"\n");
    std::string error;
    // The load as a whole succeeds although four of the six entries are refused. Refusal is per
    // entry, and the error text lists the ids.
    ASSERT_TRUE(KitUseCatalogue(mo, &error));
    EXPECT_STREQ(LocalizeText("a %d"), "a %d");
    EXPECT_STREQ(LocalizeText("b %d:%02d"), "b %d:%02d");
    EXPECT_STREQ(LocalizeText("c %d:%02d"), "C %02d-%d");  // widths may differ, conversions may not
    // "%%" takes no argument, so it may move around the number without changing what the format
    // consumes.
    EXPECT_STREQ(LocalizeText("d 100%% %d"), "D %d, 100%%");
    EXPECT_STREQ(LocalizeText("e"), "e");
    // "%*d" consumes two ints, a width and a value, so a translation with a plain "%d" does not
    // match it.
    EXPECT_STREQ(LocalizeText("f %*d"), "f %*d");
    for (const char* named : {"\"a %d\"", "\"b %d:%02d\"", "\"e\"", "\"f %*d\""}) {
        EXPECT_NE(error.find(named), std::string::npos) << named << " in: " << error;
    }
    // The opening quote and the space tie the search to the id itself, so a stray letter c
    // elsewhere in the message does not count.
    EXPECT_EQ(error.find("\"c "), std::string::npos) << error;
    EXPECT_EQ(error.find("\"d "), std::string::npos) << error;
}

TEST_F(Catalogue, UnreadableFilesLeaveTheGamesOwnTexts) {
    const std::string good = Compile("good", "msgid \"時間切れ\"\nmsgstr \"Time up\"\n");
    const std::string latin1 = Compile("latin1", "msgid \"x\"\nmsgstr \"y\"\n", "ISO-8859-1");
    const std::string bytes = common::ReadFile(good);
    // Offsets (at 12: the id table) pointed past the end of the file.
    std::string badOffset = bytes;
    // In the little-endian layout msgfmt writes by default, these are the low bytes of the table's
    // offset. They make it at least 0xFFF0, or 65520, far beyond this small file.
    badOffset[12] = '\xF0';
    badOffset[13] = '\xFF';
    // The file ends with "Time up" and its zero byte, 8 bytes in all. Cutting 12 removes that
    // string while the header and tables stay whole, so the fault shows only when the strings are
    // checked.
    common::WriteFile(dir_ / "truncated.mo", bytes.substr(0, bytes.size() - 12));
    common::WriteFile(dir_ / "offset.mo", badOffset);
    // A .po source under a .mo name: the content decides, not the extension.
    common::WriteFile(dir_ / "text.mo", "msgid \"時間切れ\"\nmsgstr \"Time up\"\n");
    common::WriteFile(dir_ / "empty.mo", "");
    const struct {
        std::string path, reason;
    } cases[] = {
        {(dir_ / "missing.mo").string(), "cannot be opened"},
        {(dir_ / "empty.mo").string(), "not a message catalogue"},
        {(dir_ / "text.mo").string(), "not a message catalogue"},
        {(dir_ / "truncated.mo").string(), "runs past the end"},
        {(dir_ / "offset.mo").string(), "run past the end"},
        {latin1, "not in UTF-8"},
    };
    for (const auto& c : cases) {
        // Loading the good catalogue before each case gives the last check its meaning. Without it
        // the game's own text would come back even if a failed load changed nothing.
        ASSERT_TRUE(KitUseCatalogue(good));
        std::string error;
        EXPECT_FALSE(KitUseCatalogue(c.path, &error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A failed load never keeps the catalogue chosen before it.
        EXPECT_STREQ(LocalizeText("時間切れ"), "時間切れ") << c.path;
    }
}

// A locale folder laid out as installed: <folder>/en/LC_MESSAGES/brakmoor.mo.
TEST_F(Catalogue, ChoosingFindsTheCatalogueForTheLanguageOrKeepsTheGamesTexts) {
    const fs::path folder = dir_ / "locale";
    fs::create_directories(folder / "en" / "LC_MESSAGES");
    fs::copy_file(Compile("en", "msgid \"時間切れ\"\nmsgstr \"Time up\"\n"),
                  folder / "en" / "LC_MESSAGES" / "brakmoor.mo");
    // The folder exists but holds no brakmoor.mo, so fr must be neither listed as installed nor
    // chosen below.
    fs::create_directories(folder / "fr" / "LC_MESSAGES");  // a language with other domains only
    EXPECT_EQ(KitInstalledLanguages(folder.string()), Names{"en"});

    // The order matters, since every choice replaces the one before. Asking for ja or C right
    // after en shows that the loaded translation is dropped, and the second en shows that it can
    // return after fr found nothing. The chosen name is that of the folder found: en_GB.UTF-8 is
    // tried as en_GB.UTF-8, en_GB and then en.
    const struct {
        const char* language;
        const char* chosen;
        const char* text;
    } cases[] = {
        {"en", "en", "Time up"}, {"en_GB.UTF-8", "en", "Time up"}, {"ja", "", "時間切れ"},
        {"fr", "", "時間切れ"},  {"en", "en", "Time up"},          {"C", "", "時間切れ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KitChooseLanguage(c.language, folder.string()), c.chosen) << c.language;
        EXPECT_STREQ(LocalizeText("時間切れ"), c.text) << c.language;
    }
    EXPECT_EQ(KitChooseLanguage("en", ""), "") << "no folder found beside the program";
    EXPECT_STREQ(LocalizeText("時間切れ"), "時間切れ");
}

TEST_F(Catalogue, ChoosingFromTheEnvironmentNeedsNoGeneratedLocale) {
    const fs::path folder = dir_ / "locale";
    fs::create_directories(folder / "en" / "LC_MESSAGES");
    fs::copy_file(Compile("en", "msgid \"時間切れ\"\nmsgstr \"Time up\"\n"),
                  folder / "en" / "LC_MESSAGES" / "brakmoor.mo");
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Holds only the variables that were set, with their values copied, because the pointers from
    // getenv may not survive the unsetenv and setenv calls.
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : names) {
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
        unsetenv(name);
    }
    // en_GB is rarely generated on a machine; the catalogue is found all the same.
    setenv("LANG", "en_GB.UTF-8", 1);
    // A null language leaves the choice to the environment, where LANG is now the only one of the
    // four variables set.
    EXPECT_EQ(KitChooseLanguage(nullptr, folder.string()), "en");
    EXPECT_STREQ(LocalizeText("時間切れ"), "Time up");
    setenv("LC_ALL", "C", 1);
    // LANG still holds en_GB.UTF-8, which led to en a moment ago. LC_ALL comes before it, so C
    // wins and the translation just loaded is dropped.
    EXPECT_EQ(KitChooseLanguage("", folder.string()), "");
    EXPECT_STREQ(LocalizeText("時間切れ"), "時間切れ");
    // All four are cleared before the saved ones are put back. Otherwise a LANG or LC_ALL that was
    // unset at the start would keep this test's value.
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
}

TEST_F(Catalogue, KitResetGoesBackToTheGamesOwnTexts) {
    ASSERT_TRUE(KitUseCatalogue(Compile("en", "msgid \"時間切れ\"\nmsgstr \"Time up\"\n")));
    // Proves that the translation is in use before the reset, since the final check would also
    // pass if it had never been loaded.
    ASSERT_STREQ(LocalizeText("時間切れ"), "Time up");
    KitSelectBackend(KitBackend::Headless);
    KitReset();
    EXPECT_STREQ(LocalizeText("時間切れ"), "時間切れ");
}

TEST(LocaleFolder, ABuildFolderProgramFindsTheCataloguesBesideIt) {
    // The test programs are built into the build folder, next to its locale/.
    EXPECT_EQ(fs::path(KitLocaleFolder()), fs::path(BRAKMOOR_LOCALE_DIR));
}

}  // namespace
