#pragma once

#include <locale>
#include <string>

namespace imbrix::test {

// Groups digits in threes with a dot, as some locales do.
struct DigitGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// What `call` returns while the global locale groups digits.
template <typename Call>
auto underDigitGroupingLocale(Call call) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new DigitGrouping));
  auto result = call();
  std::locale::global(previous);
  return result;
}

}  // namespace imbrix::test
