#!/usr/bin/env bash
# Makes the Debian packages with CPack into a scratch folder, runs lintian on every one (no
# error, no warning), checks what slimegate_*.deb holds and depends on, unpacks it into a
# scratch root and runs the unpacked programs from elsewhere. Exits 77 (skipped) where dpkg-deb
# or lintian is missing.
#   debian-package.sh BUILD_DIR CPACK
set -euo pipefail
build=$1 cpack=$2
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found: skipped" >&2; exit 77; }
command -v lintian >/dev/null || { echo "lintian not found (scripts/setup test installs it): skipped" >&2; exit 77; }
source "$(dirname "$0")/scratch.sh"

"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/work" -D CPACK_OUTPUT_FILE_PREFIX="$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/slimegate_*.deb)
[ -f "${debs[0]}" ] || fail "no slimegate_*.deb made: $(ls "$scratch/out")"
deb=${debs[0]}

# Errors and warnings fail; lintian's informational tags do not.
for package in "$scratch"/out/*.deb; do
  report=$(lintian --fail-on error,warning --tag-display-limit 0 "$package" 2>&1) \
    || fail "lintian on ${package##*/}: $report"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/games/slimegate ./usr/bin/metaball ./usr/share/slimegate/assets/build-list.json \
  ./usr/share/man/man6/slimegate.6.gz ./usr/share/man/man1/metaball.1.gz ./usr/share/doc/slimegate/copyright; do
  grep -qx "$path" <<<"$contents" || fail "$path missing from the package"
done
! grep -q '\.a$\|/include/\|_tests$\|bench' <<<"$contents" || fail "the runtime package holds development files"
! grep -q 'sdk-keys' <<<"$contents" || fail "the runtime package holds a key file"
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libsdl2-2.0-0 libbullet libepoxy0 libegl1 libgl1 fonts-dejavu-core; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

# The development package: the archives, one header of each layer, the CMake package.
dev=$(dpkg-deb --contents "$scratch"/out/slimegate-dev_*.deb | awk '{print $NF}')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for path in "./usr/lib/$multiarch/cmake/slimegate/slimegateConfig.cmake" "./usr/lib/$multiarch/libslimegate_metaball_io.a" \
  "./usr/lib/$multiarch/pkgconfig/slimegate.pc" ./usr/include/slimegate/metaball/builder/MetaballBuilder.h; do
  grep -qx "$path" <<<"$dev" || fail "$path missing from the development package"
done

root=$scratch/root
dpkg -x "$deb" "$root"
cd /
[ "$("$root/usr/games/slimegate" --version)" = "$("$build/bin/slimegate" --version)" ] || fail "unpacked slimegate --version differs"
"$root/usr/games/slimegate" --list-scenes >/dev/null || fail "unpacked slimegate does not find its assets"
printf '(0, 0, 0);(0.6, 0, 0)' >"$scratch/pair.txt"
"$root/usr/bin/metaball" build "$scratch/pair.txt" --radius 0.5 -o "$scratch/pair.ply" \
  || fail "unpacked metaball build failed"
[ -s "$scratch/pair.ply" ] || fail "unpacked metaball build wrote nothing"

# The Python module's package, when the module was built: where Debian's Python finds it, and
# importable from there (a sanitizer build's module needs the sanitizers preloaded: not here).
python_debs=("$scratch"/out/python3-slimegate_*.deb)
if [ -f "$build/python/"slimegate*.so ]; then
  [ -f "${python_debs[0]}" ] || fail "no python3-slimegate_*.deb made"
  dpkg -x "${python_debs[0]}" "$root"
  module=$(find "$root/usr/lib/python3/dist-packages" -name 'slimegate*.so')
  [ -n "$module" ] || fail "python3-slimegate holds no module under /usr/lib/python3/dist-packages"
  if [ "${SANITIZED:-}" != 1 ]; then
    PYTHONPATH="$root/usr/lib/python3/dist-packages" "${PYTHON:-python3}" -c 'import slimegate, sys; sys.exit(0 if slimegate.__version__ == sys.argv[1] else 1)' \
      "$(cd / && "$build/bin/metaball" --version | cut -d' ' -f2)" || fail "the packaged module does not import"
  fi
fi
