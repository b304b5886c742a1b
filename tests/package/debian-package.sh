#!/usr/bin/env bash
# Makes the Debian packages with CPack into a scratch folder, checks what slimegate_*.deb holds
# and depends on, unpacks it into a scratch root and runs the unpacked programs from elsewhere.
# Exits 77 (skipped) where dpkg-deb is missing.
#   debian-package.sh BUILD_DIR CPACK
set -euo pipefail
build=$1 cpack=$2
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found: skipped" >&2; exit 77; }
source "$(dirname "$0")/scratch.sh"

"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/work" -D CPACK_OUTPUT_FILE_PREFIX="$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/slimegate_*.deb)
[ -f "${debs[0]}" ] || fail "no slimegate_*.deb made: $(ls "$scratch/out")"
deb=${debs[0]}

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/slimegate ./usr/bin/metaball ./usr/share/slimegate/assets/build-list.json; do
  grep -qx "$path" <<<"$contents" || fail "$path missing from the package"
done
! grep -q '\.a$\|/include/\|_tests$\|bench' <<<"$contents" || fail "the runtime package holds development files"
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libsdl2-2.0-0 libbullet libepoxy0 libegl1 libgl1 fonts-dejavu-core; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

# The development package: the archives, one header of each layer, the CMake package.
dev=$(dpkg-deb --contents "$scratch"/out/slimegate-dev_*.deb | awk '{print $NF}')
for path in ./usr/lib/cmake/slimegate/slimegateConfig.cmake ./usr/lib/libslimegate_metaball_io.a \
  ./usr/include/slimegate/metaball_builder/metaball/builder/MetaballBuilder.h; do
  grep -qx "$path" <<<"$dev" || fail "$path missing from the development package"
done

root=$scratch/root
dpkg -x "$deb" "$root"
cd /
[ "$("$root/usr/bin/slimegate" --version)" = "$("$build/bin/slimegate" --version)" ] || fail "unpacked slimegate --version differs"
"$root/usr/bin/slimegate" --list-scenes >/dev/null || fail "unpacked slimegate does not find its assets"
printf '(0, 0, 0);(0.6, 0, 0)' >"$scratch/pair.txt"
"$root/usr/bin/metaball" build "$scratch/pair.txt" --radius 0.5 -o "$scratch/pair.ply" \
  || fail "unpacked metaball build failed"
[ -s "$scratch/pair.ply" ] || fail "unpacked metaball build wrote nothing"
