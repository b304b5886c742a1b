# Sourced by the package tests: fail MESSAGE, and $scratch, a folder of this process's own
# that is removed on exit.
fail() { echo "${0##*/}: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/slimegate-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
