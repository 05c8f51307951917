#!/usr/bin/env bash
# dist/make-release in a copy of the source tree at a path with spaces, for
# x86-64 only: it builds the archive, no build path reaches the binaries, and
# of what --out held it replaces what its usage says and keeps the rest.
# Usage: test_make_release.sh <source tree>
set -uo pipefail

source_dir="$1"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# In the current folder (ctest runs in the build's), away from the sources.
work="$(mktemp -d "$(pwd -P)/make-release-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
copy="$work/a source tree/with spaces"
mkdir -p "$copy"
# The files git knows, as they are now: the copy is no checkout.
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && tar --null --no-recursion --ignore-failed-read -T - -cf -) | tar -C "$copy" -xf - ||
    { echo "FAIL: cannot copy the source tree $source_dir (a git checkout)" >&2; exit 1; }

usage="$("$copy/dist/make-release" --help)" || fail "make-release --help failed"
# The usage names what --out loses: files of these names.
if ! grep -qF "VORK-X2-* files" <<<"$usage" || ! grep -qF "SHA256SUMS" <<<"$usage"; then
    fail "the usage does not name what --out loses: $usage"
fi

out="$copy/release out"
mkdir -p "$out"
echo "older" >"$out/VORK-X2-0.1-linux-x86_64.tar.gz"
echo "older" >"$out/SHA256SUMS"
echo "someone's notes" >"$out/notes.txt"
SOURCE_DATE_EPOCH=1700000000 nice "$copy/dist/make-release" --arch x86_64 --jobs 2 --out "$out" >"$work/log" 2>&1 ||
    fail "make-release in '$copy' failed: $(tail -30 "$work/log")"

# The copy is no checkout (as a source tarball): the project() version with no commit.
version="$(sed -n 's/^project(VORK VERSION \([0-9]*\.[0-9]*\) .*/\1.0/p' "$copy/CMakeLists.txt")"
name="VORK-X2-$version-linux-x86_64"
expected="$(printf '%s\n' SHA256SUMS "$name.debug" "$name.tar.gz" notes.txt)"
[ "$(ls "$out")" = "$expected" ] || fail "--out holds $(ls "$out" | tr '\n' ' '), not $(tr '\n' ' ' <<<"$expected")"
[ "$(cat "$out/notes.txt" 2>/dev/null)" = "someone's notes" ] || fail "make-release changed a file of --out it does not make"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archive"

mkdir -p "$work/unpacked"
tar -xzf "$out/$name.tar.gz" -C "$work/unpacked" || fail "cannot unpack $name.tar.gz"
for file in "$work/unpacked/$name/libVORK.so" "$work/unpacked/$name/x2host" "$work/unpacked/$name/vorksim" "$out/$name.debug"; do
    [ -f "$file" ] || { fail "$file is missing"; continue; }
    ! grep -qaF -e "$copy" -e "$work" "$file" || fail "${file##*/} holds a build path"
done

[ "$failures" -eq 0 ] && echo "all make-release checks passed"
exit $((failures > 0))
