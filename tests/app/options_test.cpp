// The game program's command line: what each option sets, and the refusals.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "options.h"

namespace {

// For arguments that must be accepted. EXPECT does not stop the test, so after a refusal the
// options are still returned and the caller's own checks run too.
AppOptions Parse(const std::vector<std::string>& args) {
    AppOptions o;
    std::string error;
    EXPECT_TRUE(ParseAppOptions(args, &o, &error)) << error;
    return o;
}

TEST(AppOptions, NothingGivenLeavesEverySettingToTheFileOrTheDefault) {
    AppOptions o = Parse({});
    EXPECT_FALSE(o.help || o.version || o.noRecord);
    // An empty optional means "not given", which differs from a given false or 0; only so can a
    // setting from elsewhere apply.
    EXPECT_FALSE(o.fullscreen.has_value());
    EXPECT_FALSE(o.scale.has_value());
    EXPECT_FALSE(o.scaling.has_value());
    EXPECT_FALSE(o.volume.has_value() || o.mute);
    EXPECT_TRUE(o.lang.empty() && o.recordPath.empty() && o.playPath.empty() && o.tracePath.empty());
}

TEST(AppOptions, EveryOptionSetsItsField) {
    AppOptions o = Parse({"--lang", "en", "--fullscreen", "--scale", "3", "--scaling", "smooth", "--record",
                          "my run.txt", "--play", "old.txt", "--trace", "t.jsonl", "--stage", "11"});
    EXPECT_EQ(o.lang, "en");
    // Comparing an optional with a plain value also fails when it is empty, so these lines check
    // both that the option was stored and what it holds.
    EXPECT_EQ(o.fullscreen, true);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.scaling, KitScaling::Smooth);
    EXPECT_EQ(o.recordPath, "my run.txt");
    EXPECT_EQ(o.playPath, "old.txt");
    EXPECT_EQ(o.tracePath, "t.jsonl");
    EXPECT_EQ(o.stage, 11);
    EXPECT_EQ(Parse({}).stage, 0);  // the title
    // The later of two contrary options wins, as players expect when they append one.
    EXPECT_EQ(Parse({"--fullscreen", "--window"}).fullscreen, false);
    EXPECT_EQ(Parse({"--scaling", "fit"}).scaling, KitScaling::Fit);
    EXPECT_EQ(Parse({"--scaling", "integer"}).scaling, KitScaling::Integer);
    EXPECT_TRUE(Parse({"--no-record"}).noRecord);
    // The two ends of the volume range are accepted here; the table of refusals below has 101 and
    // -5. A volume of 0 is a given value, not a missing one.
    EXPECT_EQ(Parse({"--volume", "0"}).volume, 0);
    EXPECT_EQ(Parse({"--volume", "100"}).volume, 100);
    EXPECT_TRUE(Parse({"--mute"}).mute);
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
}

TEST(AppOptions, ScalingNamesRoundTrip) {
    for (KitScaling s : {KitScaling::Integer, KitScaling::Fit, KitScaling::Smooth}) {
        // Starts as Integer, so for that name an untouched `back` would pass the comparison; the
        // ASSERT on the return value covers this case.
        KitScaling back = KitScaling::Integer;
        ASSERT_TRUE(KitParseScaling(KitScalingName(s), &back)) << KitScalingName(s);
        EXPECT_EQ(back, s);
    }
}

// One refused command line; the whole list is parsed at once, so a row can also test options that
// clash with each other.
struct BadArgs {
    std::vector<std::string> args;
    std::string message;  // a part the one-line message must contain
};

// GoogleTest finds this by its name and argument type, and uses it to show a failing row. The
// quotes make an empty argument visible.
void PrintTo(const BadArgs& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << "'" << a << "' ";
}

class AppOptionsRefused : public testing::TestWithParam<BadArgs> {};

TEST_P(AppOptionsRefused, WithAMessageNamingTheOption) {
    AppOptions o;
    std::string error;
    EXPECT_FALSE(ParseAppOptions(GetParam().args, &o, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // The message must stay on one line, even when it repeats an argument.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

// Rows for ranges sit just outside the limits where these are known: stages 0 and 13 around 1 to
// 12, volume 101 above 100. Each row also needs a test name of its own from the function at the
// end.
INSTANTIATE_TEST_SUITE_P(
    Table, AppOptionsRefused,
    testing::Values(
        BadArgs{{"--lang"}, "'--lang' needs a value"}, BadArgs{{"--lang", "fr"}, "--lang takes ja or en"},
        BadArgs{{"--lang", "EN"}, "--lang takes ja or en"}, BadArgs{{"--scale", "0"}, "--scale takes"},
        BadArgs{{"--scale", "17"}, "--scale takes"}, BadArgs{{"--scale", "2x"}, "--scale takes"},
        BadArgs{{"--scale", "-1"}, "--scale takes"}, BadArgs{{"--scale", ""}, "--scale takes"},
        BadArgs{{"--scaling", "nearest"}, "--scaling takes"}, BadArgs{{"--volume", "101"}, "--volume takes"},
        BadArgs{{"--volume", "-5"}, "--volume takes"}, BadArgs{{"--volume", "loud"}, "--volume takes"},
        BadArgs{{"--volume"}, "needs a value"}, BadArgs{{"--record", ""}, "file name"},
        BadArgs{{"--play"}, "'--play' needs a value"},
        BadArgs{{"--record", "a", "--no-record"}, "cannot be given together"},
        BadArgs{{"--stage", "0"}, "--stage takes a stage from 1 to 12"},
        BadArgs{{"--stage", "13"}, "--stage takes a stage from 1 to 12"},
        BadArgs{{"--stage"}, "'--stage' needs a value"},
        BadArgs{{"--frames", "3"}, "unknown option '--frames'"},
        BadArgs{{"stage1.csv"}, "unexpected argument 'stage1.csv'"}),
    [](const testing::TestParamInfo<BadArgs>& info) {
        // The arguments themselves, letters and digits only: stable across builds and readable.
        std::string name;
        // GoogleTest takes only letters, digits and underscores in these names, and no name twice.
        // {"--lang", "fr"} becomes "lang_fr" and {"--scale", ""} becomes "scale_empty". Signs are
        // dropped, so {"--scale", "-1"} becomes "scale_1", and a row for "--scale" with "1" would
        // clash with it.
        for (const std::string& a : info.param.args) {
            if (!name.empty()) name += '_';
            // The cast below is needed because isalnum is undefined for negative values, which a
            // plain char can hold.
            for (char c : a)
                if (std::isalnum(static_cast<unsigned char>(c))) name += c;
            if (a.empty()) name += "empty";
        }
        return name;
    });

}  // namespace
