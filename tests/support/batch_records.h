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

}  // namespace imbrix::test
