#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds examples/mesh-from-cells against it as
# an outside project would, once with CMake and once with pkg-config alone, runs it and checks
# the OBJ it writes; also checks that the prefix holds the programs and the assets and nothing
# of the tests or benchmarks, that the CMake package names missing components and passes on no
# definition but glm's, and that the asset rule never installs a key file.
#   consume-installed.sh BUILD_DIR SOURCE_DIR CMAKE [EXTRA_FLAGS]
# EXTRA_FLAGS go to the example's compile and link lines (a sanitizer build's libraries need
# the sanitizer's run-time).
set -euo pipefail
build=$1 source=$2 cmake=$3 extra=${4:-}

source "$(dirname "$0")/scratch.sh"
prefix=$scratch/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

# The installed programs find their assets from wherever they run.
version=$(cd / && "$prefix/bin/metaball" --version)
[[ $version =~ ^metaball\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "metaball --version printed '$version'"
[ -f "$prefix/share/slimegate/assets/build-list.json" ] || fail "no assets under share/slimegate"
(cd / && "$prefix/games/slimegate" --list-scenes >/dev/null) || fail "installed slimegate cannot list its scenes"
if compgen -G "$build/python/slimegate*.so" >/dev/null; then
  compgen -G "$prefix/lib/python3/dist-packages/slimegate*.so" >/dev/null || fail "the Python module is not installed"
fi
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

# The same example with pkg-config alone.
flags=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs slimegate) \
  || fail "pkg-config does not know slimegate"
# shellcheck disable=SC2086  # the flags are words
c++ -std=c++20 -Wall -Wextra -Werror $extra "$source/examples/mesh-from-cells/main.cpp" $flags \
  -o "$scratch/example-pc" >"$scratch/pc.log" 2>&1 || { cat "$scratch/pc.log" >&2; fail "the example does not build with pkg-config"; }
(cd "$scratch" && ./example-pc blob-pc.obj && cmp -s blob.obj blob-pc.obj) \
  || fail "the pkg-config build of the example failed or wrote another mesh"

# Components: a missing one fails with a message naming it; only glm's definition leaks.
mkdir -p "$scratch/components"
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(components LANGUAGES CXX)' \
  'find_package(slimegate CONFIG REQUIRED COMPONENTS metaball_builder nosuch alsomissing)' \
  >"$scratch/components/CMakeLists.txt"
if "$cmake" -S "$scratch/components" -B "$scratch/components/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$scratch/components.log" 2>&1; then
  fail "find_package accepted components that do not exist"
fi
grep -q "slimegate has no component nosuch, alsomissing" "$scratch/components.log" \
  || { cat "$scratch/components.log" >&2; fail "the missing components are not named"; }
definitions=$(grep -ho 'INTERFACE_COMPILE_DEFINITIONS "[^"]*"' "$prefix/$libdir"/cmake/slimegate/*.cmake | sort -u)
[ "$definitions" = 'INTERFACE_COMPILE_DEFINITIONS "GLM_FORCE_CTOR_INIT"' ] \
  || fail "the package passes on definitions: $definitions"

# The asset rule with a key file present: the file stays behind.
mkdir -p "$scratch/assets-rule/assets/scenes"
echo '{}' >"$scratch/assets-rule/assets/build-list.json"
echo '{"store":"fake-key"}' >"$scratch/assets-rule/assets/sdk-keys.json"
echo '{"store":"fake-key"}' >"$scratch/assets-rule/assets/scenes/sdk-keys.json"
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(assets LANGUAGES NONE)' \
  "include(\"$source/cmake/InstallAssets.cmake\")" \
  'slimegate_install_assets(${CMAKE_SOURCE_DIR}/assets share/slimegate/assets runtime)' \
  >"$scratch/assets-rule/CMakeLists.txt"
"$cmake" -S "$scratch/assets-rule" -B "$scratch/assets-rule/build" >/dev/null \
  && "$cmake" --install "$scratch/assets-rule/build" --prefix "$scratch/assets-prefix" >/dev/null \
  || fail "the asset rule does not install"
[ -f "$scratch/assets-prefix/share/slimegate/assets/build-list.json" ] || fail "the asset rule installed no assets"
keys=$(find "$scratch/assets-prefix" "$prefix" -name sdk-keys.json)
[ -z "$keys" ] || fail "a key file was installed: $keys"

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
