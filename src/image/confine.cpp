/*
 * Confines the run by entering the sandbox, through one forwarding call.
 */
#include "image/confine.h"

#include "image/sandbox/sandbox.h"

namespace imbrix {

void confineRun() { enterSandbox(); }

}  // namespace imbrix
