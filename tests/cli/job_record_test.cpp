#include "cli/batch/job_record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/batch_records.h"

namespace imbrix {
namespace {

// bytes is the input; json is the expected text between the surrounding quotes.
struct EscapeCase {
  std::string bytes;
  std::string json;
};

// Failing cases show their input through visibleBytes, so control and invalid bytes stay readable.
void PrintTo(const EscapeCase& escapeCase, std::ostream* out) {
  *out << test::visibleBytes(escapeCase.bytes);
}

class JobRecordString : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JobRecordString, EveryByteStringHasOneExactSpelling) {
  std::string out;
  appendJsonString(out, GetParam().bytes);
  EXPECT_EQ(out, "\"" + GetParam().json + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Table, JobRecordString,
    ::testing::Values(EscapeCase{"", ""},
                      EscapeCase{"Error: Failed to load a.png", "Error: Failed to load a.png"},
                      EscapeCase{"say \"hi\" \\", "say \\\"hi\\\" \\\\"},
                      EscapeCase{"\t\n\r\b\f", "\\t\\n\\r\\b\\f"},
                      EscapeCase{std::string("\x01\x1f\x00", 3), "\\u0001\\u001f\\u0000"},
                      EscapeCase{"\x7f/", "\x7f/"},
                      // valid UTF-8 passes as it stands, up to U+10FFFF
                      EscapeCase{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
                                 "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
                      // anything else, byte by byte, as \udcXX
                      EscapeCase{"caf\xe9.png", "caf\\udce9.png"},
                      EscapeCase{"\xff\xfe", "\\udcff\\udcfe"}, EscapeCase{"\x80", "\\udc80"},
                      EscapeCase{"\xc3", "\\udcc3"},
                      EscapeCase{"\xe2\x82"
                                 "a",
                                 "\\udce2\\udc82a"},
                      EscapeCase{"\xc0\x80", "\\udcc0\\udc80"},             // overlong
                      EscapeCase{"\xe0\x9f\xbf", "\\udce0\\udc9f\\udcbf"},  // overlong
                      EscapeCase{"\xed\xa0\x80", "\\udced\\udca0\\udc80"},  // a surrogate
                      EscapeCase{"\xf4\x90\x80\x80",
                                 "\\udcf4\\udc90\\udc80\\udc80"},  // past U+10FFFF
                      EscapeCase{"\xf5\x80\x80\x80", "\\udcf5\\udc80\\udc80\\udc80"}));

TEST(JobRecord, OneLineWithTheJobsArgumentsExitCodeOutputLinesAndFiles) {
  // The output is split at newlines. The empty middle line stays as "", and the final newline adds
  // no empty element.
  EXPECT_EQ(jobRecord(3, {"-fpng", "-ctga", "a b.png", ""}, 2,
                      "Error: x\n\nError: Failed to load a b.png\n", {}),
            "{\"line\":3,\"arguments\":[\"-fpng\",\"-ctga\",\"a b.png\",\"\"],\"exitCode\":2,"
            "\"output\":[\"Error: x\",\"\",\"Error: Failed to load a b.png\"],\"files\":[]}\n");
  // Empty output gives an empty array, and the exit code is written as it is given, even 0.
  EXPECT_EQ(jobRecord(1, {"-?"}, 0, "", {}),
            "{\"line\":1,\"arguments\":[\"-?\"],\"exitCode\":0,\"output\":[],\"files\":[]}\n");
  // A last line that no newline ends is kept.
  EXPECT_EQ(jobRecord(12, {"x"}, 134, "a\nb", {"t0.png", "caf\xe9.png"}),
            "{\"line\":12,\"arguments\":[\"x\"],\"exitCode\":134,\"output\":[\"a\",\"b\"],"
            "\"files\":[\"t0.png\",\"caf\\udce9.png\"]}\n");
}

}  // namespace
}  // namespace imbrix
