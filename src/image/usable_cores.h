#pragma once

namespace imbrix {

// The cores this run may use: those of its CPU affinity mask, at most the
// limit set below, never fewer than one.
unsigned usableCores();

// Caps usableCores() for the rest of the process: a batch job, which shares
// the machine with the batch's other jobs, keeps to one core.
void limitUsableCores(unsigned cores);

}  // namespace imbrix
