#!/usr/bin/env bash
# Installs those of the Debian packages named on the command line that are
# not installed yet; installs nothing when all are there. What apt and dpkg
# print is shown only when the install fails.
set -euo pipefail
source "$(dirname "$0")/quietly.sh"
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Chained: under quietly, as in any test of a status, set -e stops nothing.
install() {
  "${sudo[@]}" apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}
quietly "Installing ${missing[*]}..." install "${missing[@]}"
