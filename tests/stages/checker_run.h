// Running the stage checker on the fixtures, and the table rows both verdict suites use.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/run.h"

// "@name" stands for a path inside the fixture folder. With mergeErrors, standard error is
// written into run.out as it comes.
inline common::RunResult RunChecker(const std::vector<std::string>& args, bool mergeErrors = false) {
    common::Command command;
    command.args = {BRAKMOOR_STAGES};
    for (const std::string& a : args)
        command.args.push_back(!a.empty() && a[0] == '@' ? std::string(STAGES_FIXTURES) + "/" + a.substr(1)
                                                         : a);
    command.stderrToStdout = mergeErrors;
    return common::RunProgram(command);
}

struct CheckerCase {
    const char* name;
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> says;
    std::vector<std::string> neverSays = {};
};

inline void PrintTo(const CheckerCase& c, std::ostream* os) {
    *os << c.name;
}

// The row's exit code, and every line it says (and none it never says) in the report.
inline void ExpectVerdict(const CheckerCase& c, int exit, const std::string& report) {
    EXPECT_EQ(exit, c.exit) << report;
    for (const std::string& s : c.says)
        EXPECT_NE(report.find(s), std::string::npos) << "missing \"" << s << "\" in:\n" << report;
    for (const std::string& s : c.neverSays)
        EXPECT_EQ(report.find(s), std::string::npos) << "unexpected \"" << s << "\" in:\n" << report;
}

inline std::string CheckerCaseName(const testing::TestParamInfo<CheckerCase>& info) {
    return info.param.name;
}
