#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace imbrix {

// Appends `bytes` as a JSON string literal. Valid UTF-8 passes through as it
// stands; every byte that is not part of a valid UTF-8 sequence becomes the
// escape \udcXX of its value XX (the lone low surrogates that Python's
// "surrogateescape" error handler uses), so that any byte string can be told
// back exactly: json.loads(...).encode("utf-8", "surrogateescape").
void appendJsonString(std::string& out, std::string_view bytes);

// One job's outcome as a JSON object on one line, newline included:
// {"line":N,"arguments":[...],"exitCode":N,"output":[...],"files":[...]}.
// `output` is what the job printed, listed line by line without the
// newlines; a last line with no newline after it is listed too. `files` are
// the names of the files the job wrote, in the order it wrote them.
std::string jobRecord(int lineNumber, const std::vector<std::string>& arguments, int exitCode,
                      std::string_view output, const std::vector<std::string>& files);

}  // namespace imbrix
