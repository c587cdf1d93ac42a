/*
 * Builds each job's one-line JSON record. jobRecord writes the fixed keys in order and turns the
 * arguments, the output split at newlines and the written files into JSON arrays, each element
 * through appendJsonString. That function copies ASCII with JSON's short escapes, copies whole the
 * well-formed UTF-8 sequences that utf8SequenceLength measures, and escapes every other byte on
 * its own.
 */
#include "cli/batch/job_record.h"

#include <cstdio>

namespace imbrix {

namespace {

bool inRange(unsigned c, unsigned low, unsigned high) { return c >= low && c <= high; }

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0
// when there is none (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF or a sequence cut short).
size_t utf8SequenceLength(std::string_view bytes) {
  const auto at = [&bytes](size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  const unsigned lead = at(0);
  unsigned secondLow = 0x80;
  unsigned secondHigh = 0xBF;
  size_t length = 0;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so the two-byte range starts at
  // 0xC2.
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    // After 0xE0 the second byte must be at least 0xA0 to rule out overlong forms; after 0xED it
    // must be at most 0x9F to rule out the surrogates U+D800 to U+DFFF.
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F would
    // pass U+10FFFF; leads from 0xF5 up fall to the else.
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  // at() yields 0 past the end, which no continuation range holds, so a sequence cut short gives
  // 0.
  if (!inRange(at(1), secondLow, secondHigh)) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!inRange(at(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

void appendEscape(std::string& out, unsigned code) {
  char escape[8];
  // Eight bytes hold the backslash, the u, four hex digits and the terminator; no code passed here
  // exceeds 0xDCFF.
  std::snprintf(escape, sizeof escape, "\\u%04x", code);
  out += escape;
}

void appendAscii(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        appendEscape(out, static_cast<unsigned char>(c));
      } else {
        out += c;
      }
  }
}

void appendJsonList(std::string& out, const std::vector<std::string_view>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, items[i]);
  }
  out += ']';
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::string_view::size_type end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Example: "a\n\nb" gives a, an empty line and b; "a\n" gives only a, with no empty last line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      appendAscii(out, bytes[i]);
      ++i;
      continue;
    }
    const size_t length = utf8SequenceLength(bytes.substr(i));
    if (length == 0) {
      appendEscape(out, 0xDC00u + c);
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  out += '"';
}

std::string jobRecord(int lineNumber, const std::vector<std::string>& arguments, int exitCode,
                      std::string_view output, const std::vector<std::string>& files) {
  std::string record = "{\"line\":" + std::to_string(lineNumber) + ",\"arguments\":";
  appendJsonList(record, std::vector<std::string_view>(arguments.begin(), arguments.end()));
  record += ",\"exitCode\":" + std::to_string(exitCode) + ",\"output\":";
  appendJsonList(record, linesOf(output));
  record += ",\"files\":";
  appendJsonList(record, std::vector<std::string_view>(files.begin(), files.end()));
  record += "}\n";
  return record;
}

}  // namespace imbrix
