/*
 * Splits one batch-file line into arguments with a cursor-based scanner. split skips leading
 * blanks, returns no arguments for an empty line or a leading '#', then reads words until the line
 * ends. readWord walks one word up to an unquoted blank and hands double-quoted stretches to
 * readDoubleQuoted. The first problem found ends the split.
 */
#include "cli/batch/job_line.h"

namespace imbrix {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Inside double quotes a backslash escapes only these; before anything else
// it stands for itself.
bool escapableInDoubleQuotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }

class Splitter {
 public:
  explicit Splitter(std::string_view line) : line_(line) {}

  JobLine split() {
    JobLine result;
    skipBlanks();
    // Only a '#' that starts the line makes a comment; later in the line it is an ordinary
    // character.
    if (atEnd() || line_[at_] == '#') return result;
    while (!atEnd()) {
      std::string word;
      result.problem = readWord(word);
      if (result.problem != JobLine::Problem::None) {
        // On any problem no arguments are kept, so a caller gets either every word or none.
        result.arguments.clear();
        return result;
      }
      // A word may be empty: '' or "" alone gives an empty argument.
      result.arguments.push_back(std::move(word));
      skipBlanks();
    }
    return result;
  }

 private:
  bool atEnd() const { return at_ >= line_.size(); }

  void skipBlanks() {
    while (!atEnd() && isBlank(line_[at_])) ++at_;
  }

  JobLine::Problem readWord(std::string& word) {
    while (!atEnd() && !isBlank(line_[at_])) {
      const char c = line_[at_++];
      if (c == '\'') {
        const std::string_view::size_type close = line_.find('\'', at_);
        if (close == std::string_view::npos) return JobLine::Problem::UnclosedQuote;
        word.append(line_.substr(at_, close - at_));
        at_ = close + 1;
      } else if (c == '"') {
        if (!readDoubleQuoted(word)) return JobLine::Problem::UnclosedQuote;
      } else if (c == '\\') {
        if (atEnd()) return JobLine::Problem::TrailingBackslash;
        word += line_[at_++];
      } else {
        word += c;
      }
    }
    return JobLine::Problem::None;
  }

  // Reads up to and past the closing quote; false when there is none.
  bool readDoubleQuoted(std::string& word) {
    while (!atEnd()) {
      const char c = line_[at_++];
      if (c == '"') return true;
      if (c == '\\' && !atEnd() && escapableInDoubleQuotes(line_[at_])) {
        word += line_[at_++];
      } else {
        word += c;
      }
    }
    return false;
  }

  std::string_view line_;
  std::string_view::size_type at_ = 0;
};

}  // namespace

JobLine splitJobLine(std::string_view line) { return Splitter(line).split(); }

}  // namespace imbrix
