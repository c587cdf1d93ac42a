#pragma once

namespace imbrix {

// How many cores the run may spread its own work over: those its CPU
// affinity lets it use (taskset, a container's cpuset), at least 1, and
// exactly 1 once limitToOneCore() has been called.
unsigned usableCores();

// A batch runs one job a core already: a job that spread its work over every
// core as well would only make the jobs wait for each other.
void limitToOneCore();

}  // namespace imbrix
