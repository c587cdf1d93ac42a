#pragma once

#include <functional>
#include <string>
#include <vector>

namespace imbrix {

// The library's reports of work done on one thread, kept back for the thread
// that prints them where a run on one core would have printed them.
class HeldReports {
 public:
  HeldReports() = default;
  // Runs `work` with the library's reports on this thread kept back.
  explicit HeldReports(const std::function<void()>& work);

  // Prints them as they would have been printed when they were made.
  void print() const;

 private:
  std::vector<std::string> reports_;
};

}  // namespace imbrix
