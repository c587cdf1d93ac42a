#include "cli/batch/job_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/batch_records.h"

namespace imbrix {
namespace {

struct SplitCase {
  std::string line;
  std::vector<std::string> arguments;
  JobLine::Problem problem = JobLine::Problem::None;
};

void PrintTo(const SplitCase& splitCase, std::ostream* out) {
  *out << test::visibleBytes(splitCase.line);
}

class JobLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(JobLineSplit, QuotesAndBackslashesAsAShellTakesThem) {
  const JobLine split = splitJobLine(GetParam().line);
  EXPECT_EQ(split.problem, GetParam().problem);
  EXPECT_EQ(split.arguments, GetParam().arguments);
}

using P = JobLine::Problem;

INSTANTIATE_TEST_SUITE_P(
    Table, JobLineSplit,
    ::testing::Values(
        // blanks
        SplitCase{"-fpng -ctga a.png b.tga", {"-fpng", "-ctga", "a.png", "b.tga"}},
        SplitCase{" \t-fpng\t\t-s  a ", {"-fpng", "-s", "a"}}, SplitCase{"", {}},
        SplitCase{" \t ", {}},
        // comments: only a '#' that is the first non-blank character
        SplitCase{"# -fpng -ctga a b", {}}, SplitCase{"  # note", {}},
        SplitCase{"a #b c#", {"a", "#b", "c#"}}, SplitCase{"\\#a", {"#a"}},
        SplitCase{"'#a'", {"#a"}},
        // single quotes: everything literal up to the next one
        SplitCase{"'a b' c", {"a b", "c"}}, SplitCase{"'a\\b'", {"a\\b"}},
        SplitCase{"'say \"hi\"'", {"say \"hi\""}}, SplitCase{"a'b c'd", {"ab cd"}},
        SplitCase{"'it'\\''s'", {"it's"}},
        // double quotes: a backslash escapes only $ ` " and itself
        SplitCase{"\"a b\"", {"a b"}}, SplitCase{"\"it's\"", {"it's"}},
        SplitCase{"\"a\\\"b\"", {"a\"b"}}, SplitCase{"\"a\\\\\"", {"a\\"}},
        SplitCase{"\"a\\b\\n\"", {"a\\b\\n"}}, SplitCase{"\"\\$x \\`y\\`\"", {"$x `y`"}},
        // backslash outside quotes: the next character stands for itself
        SplitCase{"a\\ b", {"a b"}}, SplitCase{"\\'", {"'"}}, SplitCase{"\\\\", {"\\"}},
        SplitCase{"\\\"a\\\"", {"\"a\""}}, SplitCase{"a\\\tb", {"a\tb"}},
        // empty arguments
        SplitCase{"'' b", {"", "b"}}, SplitCase{"\"\"", {""}}, SplitCase{"a ''", {"a", ""}},
        SplitCase{"a''b", {"ab"}}, SplitCase{"'' \"\" ''", {"", "", ""}},
        // nothing is expanded and no other character is special
        SplitCase{"$HOME *.png ~ a;b |c &", {"$HOME", "*.png", "~", "a;b", "|c", "&"}},
        SplitCase{"\"$HOME\" `x`", {"$HOME", "`x`"}},
        SplitCase{"caf\xc3\xa9 \xff\r", {"caf\xc3\xa9", "\xff\r"}},
        // quoting that does not close
        SplitCase{"'abc", {}, P::UnclosedQuote}, SplitCase{"a \"b c", {}, P::UnclosedQuote},
        SplitCase{"\"b\\\"", {}, P::UnclosedQuote}, SplitCase{"'a'\"", {}, P::UnclosedQuote},
        SplitCase{"# 'is a comment", {}}, SplitCase{"abc\\", {}, P::TrailingBackslash},
        SplitCase{"'a' \\", {}, P::TrailingBackslash}));

}  // namespace
}  // namespace imbrix
