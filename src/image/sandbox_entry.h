#pragma once

namespace imbrix {

// Confines the process as the front end planned it (sandbox/sandbox.h), once;
// later calls do nothing. An operation calls it where its opens end, before
// any byte of an input reaches the image library. Where the kernel lacks a
// part of the confinement (Landlock), the rest is applied all the same.
void enterSandbox();

}  // namespace imbrix
