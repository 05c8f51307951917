#!/usr/bin/env bash
# cmake/version.cmake on small trees: without git, without a tag, on a tag and
# after it, a tarball unpacked inside another checkout; the header rewritten
# only when the text changes.
# Usage: test_version.sh <source tree> <cmake>
set -uo pipefail

script="$1/cmake/version.cmake"
cmake_program="$2"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
work="$(mktemp -d "$(pwd -P)/version-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
git_in() {
    git -C "$1" -c user.name=Tester -c user.email=tester@example.invalid -c commit.gpgsign=false \
        -c tag.gpgsign=false "${@:2}"
}
version_of() {
    "$cmake_program" "-DVORK_SOURCE_DIR=$1" -P "$script"
}
expect_version() {
    local said
    said="$(version_of "$1" 2>&1)"
    [ "$said" = "$2" ] || fail "$3: '$said', not '$2'"
}
commit() {
    echo "$2" >>"$1/notes.txt"
    git_in "$1" add notes.txt
    git_in "$1" commit -q -m "$2"
}

tree="$work/tree"
mkdir -p "$tree"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(VORK VERSION 2.3 LANGUAGES CXX)\n' >"$tree/CMakeLists.txt"
expect_version "$tree" 2.3.0 "a tree without git"
sed -i 's/VERSION 2.3 /VERSION 2.3.4 /' "$tree/CMakeLists.txt"
expect_version "$tree" 2.3.4 "a tree without git, three numbers"

git_in "$tree" init -q
commit "$tree" one
commit "$tree" two
commit "$tree" three
expect_version "$tree" "2.3.4+3.g$(git_in "$tree" rev-parse --short=7 HEAD)" "three commits, no tag"
git_in "$tree" tag v9 HEAD~1
git_in "$tree" tag release-9.9.9 HEAD~1
expect_version "$tree" "2.3.4+3.g$(git_in "$tree" rev-parse --short=7 HEAD)" "tags not of the form v1.2.3"
git_in "$tree" tag -a -m "release" v2.4.0 HEAD
expect_version "$tree" 2.4.0 "on the tag v2.4.0"
commit "$tree" four
commit "$tree" five
expect_version "$tree" "2.4.0+2.g$(git_in "$tree" rev-parse --short=7 HEAD)" "two commits after v2.4.0"

# A tarball of the tree unpacked inside another checkout: not that checkout's commits.
mkdir -p "$tree/unpacked"
cp "$tree/CMakeLists.txt" "$tree/unpacked/"
expect_version "$tree/unpacked" 2.3.4 "a tree inside another checkout"

header="$work/generated/vork_version.h"
mkdir -p "$work/generated"
write_header() {
    "$cmake_program" "-DVORK_SOURCE_DIR=$tree" "-DVORK_VERSION_HEADER=$header" -P "$script" ||
        fail "writing the header failed"
}
write_header
grep -qxF "#define VORK_VERSION_TEXT \"$(version_of "$tree")\"" "$header" || fail "the header: $(cat "$header")"
touch -d @1000000000 "$header"
write_header
[ "$(stat -c %Y "$header")" = 1000000000 ] || fail "the header was rewritten on the same commit"
commit "$tree" six
write_header
[ "$(stat -c %Y "$header")" != 1000000000 ] && grep -qF "2.4.0+3.g" "$header" ||
    fail "the header was not rewritten for a new commit: $(cat "$header")"

[ "$failures" -eq 0 ] && echo "all version checks passed"
exit $((failures > 0))
