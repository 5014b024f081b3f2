// The check that keeps the catalogues and the code's texts in step, on the shipped files and on
// copies broken the ways an edit breaks them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/run.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the checking script against the real source tree but with any folder of catalogues, so
// broken copies can be tested without touching the shipped ones. Error output is merged into
// run.out, where the tests look for the named text.
common::RunResult Check(const fs::path& poFolder) {
    common::Command command;
    command.args = {"bash", BRAKMOOR_IDS_SCRIPT, BRAKMOOR_ROOT_DIR, poFolder.string()};
    command.stderrToStdout = true;
    return common::RunProgram(command);
}

// Replaces the first match only. When nothing matches, the test is marked failed, so a case cannot
// quietly run on a catalogue that was never broken.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(CatalogueIds, ShippedCataloguesMatchTheCode) {
    common::RunResult run = Check(fs::path(BRAKMOOR_ROOT_DIR) / "po");
    EXPECT_EQ(run.exitCode, 0) << run.out;
}

TEST(CatalogueIds, EachWayOutOfStepFailsNamingTheText) {
    const std::string english = common::ReadFile(fs::path(BRAKMOOR_ROOT_DIR) / "po" / "en.po");
    // Must match the entry in en.po byte for byte, line breaks included. If that translation is
    // reworded, this string has to follow.
    const std::string timeUp = "msgid \"時間切れ\"\nmsgstr \"Time up\"\n";
    // Each case differs from the shipped state in one way, and named is the part of the output
    // that must point at the text concerned.
    const struct {
        const char* name;
        std::string en;
        std::string other;  // a second catalogue, when not empty
        const char* named;
    } cases[] = {
        {"an entry removed", Replaced(english, timeUp, ""), "", "\"時間切れ\""},
        {"an entry left untranslated", Replaced(english, timeUp, "msgid \"時間切れ\"\nmsgstr \"\"\n"), "",
         "\"時間切れ\" (not translated)"},
        {"an entry marked fuzzy", Replaced(english, timeUp, "#, fuzzy\n" + timeUp), "",
         "\"時間切れ\" (marked fuzzy)"},
        {"a text the code no longer draws", english + "\nmsgid \"古い文\"\nmsgstr \"Old text\"\n", "",
         "\"古い文\""},
        {"an unused text in another catalogue", english,
         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgid \"古い文\"\nmsgstr "
         "\"Vieux\"\n",
         "\"古い文\""},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the fr.po of one case out of the next.
        common::TempDir dir("catalogue-ids");
        common::WriteFile(dir / "en.po", c.en);
        if (!c.other.empty()) common::WriteFile(dir / "fr.po", c.other);
        common::RunResult run = Check(dir.Path());
        EXPECT_NE(run.exitCode, 0) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.named), std::string::npos) << c.name << "\n" << run.out;
    }
    // A partial catalogue of another language is allowed: gettext falls back to the game's text.
    common::TempDir dir("catalogue-ids");
    common::WriteFile(dir / "en.po", english);
    // This fr.po holds just the header and one entry. The same gap in en.po is an error, as the
    // first case above shows, so the script has to treat the two languages differently.
    common::WriteFile(dir / "fr.po",
                      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + timeUp);
    common::RunResult run = Check(dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
}

}  // namespace
