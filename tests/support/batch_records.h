#pragma once

#include <string>
#include <vector>

namespace imbrix::test {

// One line of a batch's output, read back.
struct BatchRecord {
  int line = 0;
  std::vector<std::string> arguments;
  int exitCode = -1;
  std::vector<std::string> output;
  std::vector<std::string> files;  // in the order the job wrote them
};

// Reads the batch's output, one JSON object a line, strictly: a record that
// is not exactly
// {"line":N,"arguments":[...],"exitCode":N,"output":[...],"files":[...]}
// fails the test. A \udcXX escape gives back the byte XX.
std::vector<BatchRecord> parseBatchOutput(const std::string& out);

// A batch-file line that gives back `arguments` exactly, each in single quotes.
std::string quotedJobLine(const std::vector<std::string>& arguments);

// `bytes` spelt for test names: printable ASCII as it stands, except
// ; " \ $ [ ], and every other byte as \xNN; the empty string as "(empty)".
std::string visibleBytes(const std::string& bytes);

// The job's standard output, put back together from its lines.
std::string joinedOutput(const BatchRecord& record);

// A batch's summary line without the time it ends in (", 0.3 s"), which
// varies; the line as it is, marked, when it ends in no such time.
std::string withoutTime(const std::string& line);

// The summary line a batch gives for `records`, up to its time.
std::string expectedSummary(const std::vector<BatchRecord>& records);

// What a batch whose standard error is no terminal wrote there besides its
// summary line, which ends it when a job failed and is checked against
// `records`; a batch of no failure has none.
std::string withoutSummary(const std::string& err, const std::vector<BatchRecord>& records);

}  // namespace imbrix::test
