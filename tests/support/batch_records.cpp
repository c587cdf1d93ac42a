/*
 * Reads a batch's standard output back as records and supplies the helpers that tests use to build
 * job lines and check output. parseBatchOutput splits the output at newlines and hands each line
 * to RecordReader. RecordReader reads the fields in one fixed order and throws at any deviation.
 * Each throw becomes a non-fatal test failure, so later lines are still read. The remaining
 * functions quote arguments for a batch file, spell bytes for test names, rejoin a job's output
 * lines, and check the summary line that ends standard error after a failure.
 */
#include "support/batch_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace imbrix::test {

namespace {

class RecordReader {
 public:
  // Only a reference to text is kept, so the string must outlive the reader; parseBatchOutput's
  // local line does.
  explicit RecordReader(const std::string& text) : text_(text) {}

  // No step skips whitespace, so keys must come exactly in this order with nothing between tokens,
  // and anything after the closing brace throws.
  BatchRecord read() {
    BatchRecord record;
    expect('{');
    key("line");
    record.line = number();
    expect(',');
    key("arguments");
    record.arguments = strings();
    expect(',');
    key("exitCode");
    record.exitCode = number();
    expect(',');
    key("output");
    record.output = strings();
    expect(',');
    key("files");
    record.files = strings();
    expect('}');
    if (at_ != text_.size()) throw std::runtime_error("text after the record");
    return record;
  }

 private:
  char next() {
    if (at_ >= text_.size()) throw std::runtime_error("record cut short");
    return text_[at_++];
  }

  void expect(char c) {
    if (next() != c) throw std::runtime_error(std::string("expected ") + c);
  }

  void key(const std::string& name) {
    if (string() != name) throw std::runtime_error("expected key " + name);
    expect(':');
  }

  // Only digits are taken, so a sign or a minus fails with "expected a number"; "12" gives 12.
  int number() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    if (at_ == start) throw std::runtime_error("expected a number");
    return std::atoi(text_.substr(start, at_ - start).c_str());
  }

  std::vector<std::string> strings() {
    std::vector<std::string> items;
    expect('[');
    // An empty list "[]" is taken here, so the loop below always starts on a string; at the end of
    // the text the compare sees an empty substring, and string() then throws "record cut short".
    if (text_.compare(at_, 1, "]") == 0) {
      ++at_;
      return items;
    }
    for (;;) {
      items.push_back(string());
      const char c = next();
      if (c == ']') return items;
      if (c != ',') throw std::runtime_error("expected , or ]");
    }
  }

  // Only lowercase hex digits are accepted; each digit shifts in four bits, so "001f" gives 31.
  unsigned hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = next();
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else
        throw std::runtime_error("bad \\u escape");
    }
    return value;
  }

  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string string() {
    expect('"');
    std::string value;
    for (;;) {
      const char c = next();
      if (c == '"') return value;
      // Bytes below 0x20 must come escaped, while bytes of 0x80 and above pass through unchanged.
      if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control byte");
      if (c != '\\') {
        value += c;
        continue;
      }
      const char escape = next();
      switch (escape) {
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'u': {
          const unsigned code = hex4();
          if (code >= 0xDC80 && code <= 0xDCFF) {
            value += static_cast<char>(code - 0xDC00);
          } else if (code < 0x20) {
            value += static_cast<char>(code);
          } else {
            throw std::runtime_error("\\u escape where none is needed");
          }
          break;
        }
        default: throw std::runtime_error("bad escape");
      }
    }
  }

  const std::string& text_;
  // Index of the next unread character; next() advances it and throws once it reaches the end.
  size_t at_ = 0;
};

}  // namespace

std::vector<BatchRecord> parseBatchOutput(const std::string& out) {
  std::vector<BatchRecord> records;
  size_t start = 0;
  // Empty output gives no records; a final piece without a newline is reported and dropped.
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "batch output does not end in a newline: " << out.substr(start);
      break;
    }
    const std::string line = out.substr(start, end - start);
    try {
      // A bad line adds a failure and is skipped, so the returned vector can hold fewer records
      // than the output has lines.
      records.push_back(RecordReader(line).read());
    } catch (const std::exception& problem) {
      ADD_FAILURE() << problem.what() << " in record: " << line;
    }
    start = end + 1;
  }
  return records;
}

// Each argument is wrapped in single quotes and each quote inside it becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'; an empty argument gives ''.
std::string quotedJobLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : argument) {
      if (c == '\'') {
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  return line;
}

// Characters that the test runner's lists and filters take specially.
constexpr const char kSpeltOut[] = ";\"\\$[]";

std::string visibleBytes(const std::string& bytes) {
  if (bytes.empty()) return "(empty)";
  std::string visible;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // For example, "a;b" followed by a newline gives a\x3bb\x0a; the 5-byte buffer fits \x, two
    // hex digits and the terminator.
    if (byte >= 0x20 && byte < 0x7f && std::strchr(kSpeltOut, c) == nullptr) {
      visible += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      visible += escape;
    }
  }
  return visible;
}

std::string joinedOutput(const BatchRecord& record) {
  std::string out;
  for (const std::string& line : record.output) out += line + "\n";
  return out;
}

std::string withoutTime(const std::string& line) {
  const size_t comma = line.rfind(", ");
  const bool endsInSeconds = line.size() > 2 && line.compare(line.size() - 2, 2, " s") == 0;
  if (comma == std::string::npos || !endsInSeconds) return line + " (no time)";
  const std::string time = line.substr(comma + 2, line.size() - comma - 4);
  const bool isDecimal = !time.empty() && time.find('.') != std::string::npos &&
                         time.find_first_not_of("0123456789.") == std::string::npos;
  // A time without a point, such as "3 s", is marked "(no time)" like a missing one, so the
  // comparison fails visibly.
  return isDecimal ? line.substr(0, comma) : line + " (no time)";
}

std::string expectedSummary(const std::vector<BatchRecord>& records) {
  std::vector<int> failedLines;
  for (const BatchRecord& record : records) {
    if (record.exitCode != 0) failedLines.push_back(record.line);
  }
  std::string lines;
  for (size_t i = 0; i < failedLines.size() && i < 5; ++i) {
    lines += (i == 0 ? "" : ", ") + std::to_string(failedLines[i]);
  }
  if (failedLines.size() > 5) lines += " and " + std::to_string(failedLines.size() - 5) + " more";
  if (!lines.empty()) lines = (failedLines.size() == 1 ? " (line " : " (lines ") + lines + ")";
  return std::to_string(records.size()) + (records.size() == 1 ? " job, " : " jobs, ") +
         std::to_string(failedLines.size()) + " failed" + lines;
}

std::string withoutSummary(const std::string& err, const std::vector<BatchRecord>& records) {
  bool anyFailed = false;
  for (const BatchRecord& record : records) anyFailed = anyFailed || record.exitCode != 0;
  if (!anyFailed) return err;
  if (err.empty() || err.back() != '\n') {
    ADD_FAILURE() << "no summary line after a failed job:\n" << err;
    return err;
  }
  // The search starts at size - 2 to skip the final newline and finds the one ending the line
  // before; the size check keeps a lone "\n" from wrapping the start position.
  const size_t before = err.size() < 2 ? std::string::npos : err.rfind('\n', err.size() - 2);
  const size_t start = before == std::string::npos ? 0 : before + 1;
  // The last line is compared without its time against the summary the records imply, and only
  // what came before it is returned.
  EXPECT_EQ(withoutTime(err.substr(start, err.size() - 1 - start)), expectedSummary(records));
  return err.substr(0, start);
}

}  // namespace imbrix::test
