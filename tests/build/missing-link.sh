#!/usr/bin/env bash
# A program, a library or a test suite that links a slimegate:: library that is not defined
# stops the configure with a message naming both; a library linked that exists configures.
#   missing-link.sh SOURCE_DIR CMAKE
set -euo pipefail
source=$1 cmake=$2

source "$(dirname "$0")/../package/scratch.sh"

# A project of one library and one program, on the project's own target helpers.
project() {  # project DIR LINK_OF_THE_PROGRAM
  mkdir -p "$1/src/base" "$1/src/tool" "$1/tests/tool"
  echo 'int Base() { return 1; }' >"$1/src/base/Base.cpp"
  echo 'int main() { return 0; }' >"$1/src/tool/Main.cpp"
  echo 'int Tested() { return 0; }' >"$1/tests/tool/ToolTest.cpp"
  cat >"$1/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(missing_link CXX)
include($source/cmake/Targets.cmake)
slimegate_library(base DIRS base)
slimegate_executable(tool DIR tool LINKS $2)
CMAKE
}

for target in executable library test_suite; do
  dir=$scratch/$target
  project "$dir" slimegate::base
  case $target in
    library) echo 'slimegate_library(upper DIRS tool LINKS slimegate::bsae)' >>"$dir/CMakeLists.txt" ;;
    test_suite) echo 'slimegate_test_suite(tool_tests DIRS tool LINKS slimegate::bsae)' >>"$dir/CMakeLists.txt" ;;
    executable) project "$dir" "slimegate::base slimegate::bsae" ;;
  esac
  if "$cmake" -S "$dir" -B "$dir/build" >"$dir/log" 2>&1; then
    fail "$target: a link to slimegate::bsae configured"
  fi
  grep -q "links slimegate::bsae, which is not defined" "$dir/log" \
    || { cat "$dir/log" >&2; fail "$target: no message naming the missing library"; }
done

# The same project with every link defined configures.
project "$scratch/sound" slimegate::base
"$cmake" -S "$scratch/sound" -B "$scratch/sound/build" >"$scratch/sound/log" 2>&1 \
  || { cat "$scratch/sound/log" >&2; fail "a project whose links all exist does not configure"; }
