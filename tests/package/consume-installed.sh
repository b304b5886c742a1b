#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds examples/mesh-from-cells against it as
# an outside project would, runs it and checks the OBJ it writes; also checks that the prefix
# holds the programs and the assets and nothing of the tests or benchmarks.
#   consume-installed.sh BUILD_DIR SOURCE_DIR CMAKE [EXTRA_FLAGS]
# EXTRA_FLAGS go to the example's compile and link lines (a sanitizer build's libraries need
# the sanitizer's run-time).
set -euo pipefail
build=$1 source=$2 cmake=$3 extra=${4:-}

source "$(dirname "$0")/scratch.sh"
prefix=$scratch/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# The installed programs find their assets from wherever they run.
version=$(cd / && "$prefix/bin/metaball" --version)
[[ $version =~ ^metaball\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "metaball --version printed '$version'"
[ -f "$prefix/share/slimegate/assets/build-list.json" ] || fail "no assets under share/slimegate"
(cd / && "$prefix/bin/slimegate" --list-scenes >/dev/null) || fail "installed slimegate cannot list its scenes"
strays=$(find "$prefix" \( -iname '*_tests*' -o -iname '*bench*' -o -iname 'gtest*' \) -print)
[ -z "$strays" ] || fail "tests or benchmarks installed: $strays"

# The example, configured against the prefix alone, with warnings as errors.
"$cmake" -S "$source/examples/mesh-from-cells" -B "$scratch/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror $extra" \
  -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$scratch/configure.log" 2>&1 \
  || { cat "$scratch/configure.log" >&2; fail "the example does not configure"; }
found=$(sed -n 's/^slimegate_DIR:PATH=//p' "$scratch/example/CMakeCache.txt")
[[ $found == "$prefix"/* ]] || fail "the example found slimegate in '$found', not in the prefix"
"$cmake" --build "$scratch/example" >"$scratch/build.log" 2>&1 \
  || { cat "$scratch/build.log" >&2; fail "the example does not build"; }

(cd "$scratch" && ./example/mesh-from-cells blob.obj) || fail "the example failed"

# Well formed: positions of 3 (or 3 + colour) numbers, faces of 3 corners naming existing
# vertices, and at least one of each.
awk '
  function bad(msg) { print "blob.obj:" NR ": " msg > "/dev/stderr"; failed = 1; exit 1 }
  $1 == "v" { if (NF != 4 && NF != 7) bad("v with " NF - 1 " numbers"); ++v }
  $1 == "f" {
    if (NF != 4) bad("f with " NF - 1 " corners")
    for (i = 2; i <= NF; ++i) { split($i, k, "/"); if (k[1] < 1 || k[1] > v) bad("f names vertex " k[1]) }
    ++f
  }
  END { if (!failed && (v == 0 || f == 0)) { print "blob.obj: " v " vertices, " f " faces" > "/dev/stderr"; exit 1 } }
' "$scratch/blob.obj" || fail "the OBJ is not well formed"
