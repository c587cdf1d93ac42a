# Sourced by the set-up scripts. quietly MESSAGE COMMAND... says MESSAGE,
# runs COMMAND (a program or a shell function) with its output kept aside,
# and shows that output only when COMMAND fails, then fails with its status.
quietly() {
  local message=$1 log status=0
  shift
  echo "$message"
  log=$(mktemp)
  "$@" >"$log" 2>&1 </dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "Failed (exit code $status): $*" >&2
  fi
  rm -f "$log"
  return "$status"
}
