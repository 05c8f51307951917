#!/usr/bin/env bash
# Installs into fake TheSkyX folders and uninstalls again, with dist/install.sh
# and with cmake --install.
# Usage: test_install.sh <install.sh> <folder with the built plug-in> <cmake> <build folder>
set -uo pipefail

installer="$1"
plugin_build_dir="$2"
cmake_program="$3"
build_root="$4"
source_dir="$(cd "$(dirname "$installer")/.." && pwd)"
list_source="$source_dir/dist/mountlist VORK.txt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file and folder under a tree with its checksum, to compare trees.
snapshot() {
    (cd "$1" && find . -print0 | sort -z | while IFS= read -r -d '' entry; do
        if [ -f "$entry" ]; then
            printf '%s %s\n' "$(sha256sum <"$entry" | cut -d ' ' -f 1)" "$entry"
        else
            printf 'dir %s\n' "$entry"
        fi
    done)
}

# A host folder with another vendor's plug-in and list already in place.
make_host() {
    local host="$1"
    mkdir -p "$host/Resources/Common/PlugIns64/MountPlugIns" "$host/Resources/Common/Miscellaneous Files"
    echo "other plug-in" >"$host/Resources/Common/PlugIns64/MountPlugIns/libOther.so"
    echo "2|Other|Other Mount|x| |libOther||1|1|1|" >"$host/Resources/Common/Miscellaneous Files/mountlist Other.txt"
}

expect_same_file() {
    cmp -s "$1" "$2" || fail "$2 is not a copy of $1"
}

expect_installed() {
    local host="$1" plugin_dir="$2" library="$3" built="${4:-$plugin_build_dir}"
    expect_same_file "$built/$library" "$host/$plugin_dir/$library"
    expect_same_file "$built/VORK.ui" "$host/$plugin_dir/VORK.ui"
    expect_same_file "$list_source" "$host/$(dirname "$(dirname "$plugin_dir")")/Miscellaneous Files/mountlist VORK.txt"
}

# run_installer <expected status> <output file> <options...>
run_installer() {
    local expected="$1" output="$2"
    shift 2
    "$installer" "$@" >"$output" 2>&1
    local status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "install.sh $* gave status $status, not $expected:"
        cat "$output" >&2
    fi
}

expect_output() {
    grep -qF -- "$2" "$1" || fail "no \"$2\" in the output: $(cat "$1")"
}

linux_plugins="Resources/Common/PlugIns64/MountPlugIns"

# Install and uninstall with --prefix: every file arrives, then the tree is as before.
host="$work/prefix host"
make_host "$host"
before="$(snapshot "$host")"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64 --dry-run
[ "$(snapshot "$host")" = "$before" ] || fail "--dry-run changed the host folder"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64
expect_installed "$host" "$linux_plugins" libVORK.so
[ -f "$host/$linux_plugins/VORK-installed-files.txt" ] || fail "no manifest next to the plug-in"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --prefix "$host" --machine x86_64 --uninstall --dry-run
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --prefix "$host" --machine x86_64 --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall did not restore the host folder"
run_installer 1 "$work/out" --prefix "$host" --machine x86_64 --uninstall
expect_output "$work/out" "nothing to uninstall"

# Each machine's plug-in folder; folders the install created go again on uninstall.
for machine_case in "aarch64 PlugInsARM64" "armv7l PlugInsARM32" "x86_64 PlugIns64"; do
    read -r machine folder <<<"$machine_case"
    host="$work/host-$machine"
    mkdir -p "$host/Resources/Common"
    before="$(snapshot "$host")"
    run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine "$machine"
    expect_installed "$host" "Resources/Common/$folder/MountPlugIns" libVORK.so
    run_installer 0 "$work/out" --prefix "$host" --machine "$machine" --uninstall
    [ "$(snapshot "$host")" = "$before" ] || fail "uninstall for $machine left: $(find "$host")"
done

# macOS: inside the application bundle.
bundle="$work/TheSkyX Professional Edition.app"
mkdir -p "$bundle/Contents/Resources/Common" "$work/mac-build"
echo "mac plug-in" >"$work/mac-build/libVORK.dylib"
cp "$plugin_build_dir/VORK.ui" "$work/mac-build/"
before="$(snapshot "$bundle")"
run_installer 0 "$work/out" --system Darwin --prefix "$bundle" --build-dir "$work/mac-build"
expect_same_file "$work/mac-build/libVORK.dylib" "$bundle/Contents/PlugIns/MountPlugIns/libVORK.dylib"
expect_same_file "$work/mac-build/VORK.ui" "$bundle/Contents/PlugIns/MountPlugIns/VORK.ui"
expect_same_file "$list_source" "$bundle/Contents/Resources/Common/Miscellaneous Files/mountlist VORK.txt"
run_installer 0 "$work/out" --system Darwin --prefix "$bundle/Contents" --uninstall
[ "$(snapshot "$bundle")" = "$before" ] || fail "macOS uninstall did not restore the bundle"

# Without --prefix: the path the host recorded (here its Resources/Common
# folder, with a Windows line end), else ~/TheSkyX.
home="$work/home"
host="$work/recorded host"
make_host "$host"
record_dir="$home/Library/Application Support/Software Bisque/TheSkyX Professional Edition"
mkdir -p "$record_dir"
printf '%s\r\n' "$host/Resources/Common" >"$record_dir/TheSkyXInstallPath.txt"
HOME="$home" run_installer 0 "$work/out" --build-dir "$plugin_build_dir" --machine x86_64
expect_installed "$host" "$linux_plugins" libVORK.so
HOME="$home" run_installer 0 "$work/out" --machine x86_64 --uninstall
[ ! -e "$host/$linux_plugins/libVORK.so" ] || fail "uninstall through the recorded path left the plug-in"
rm -rf "$home/Library"
make_host "$home/TheSkyX"
HOME="$home" run_installer 0 "$work/out" --build-dir "$plugin_build_dir" --machine x86_64
expect_installed "$home/TheSkyX" "$linux_plugins" libVORK.so
HOME="$home" run_installer 0 "$work/out" --machine x86_64 --uninstall

# Clear errors, and nothing changed.
HOME="$work/nobody" run_installer 1 "$work/out" --build-dir "$plugin_build_dir" --machine x86_64
expect_output "$work/out" "no TheSkyX found at '$work/nobody/TheSkyX'"
run_installer 1 "$work/out" --prefix "$work/prefix host" --build-dir "$work/empty" --machine x86_64
expect_output "$work/out" "libVORK.so not found"
run_installer 1 "$work/out" --prefix "$work/prefix host" --build-dir "$plugin_build_dir" --machine sparc64
expect_output "$work/out" "no TheSkyX plug-in folder is known for the machine 'sparc64'"
run_installer 1 "$work/out" --frobnicate
expect_output "$work/out" "unknown option: --frobnicate"

# A plug-in this installer did not put there is neither overwritten nor removed.
host="$work/foreign host"
make_host "$host"
echo "someone else's build" >"$host/$linux_plugins/libVORK.so"
before="$(snapshot "$host")"
run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64
expect_output "$work/out" "was not installed by this installer"
[ "$(snapshot "$host")" = "$before" ] || fail "a refused install changed the host folder"
run_installer 1 "$work/out" --prefix "$host" --machine x86_64 --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall without a manifest changed the host folder"

# A file changed since it was installed stays, on reinstall and on uninstall.
host="$work/changed host"
make_host "$host"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64
echo "edited" >>"$host/$linux_plugins/VORK.ui"
run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64
expect_output "$work/out" "changed since it was installed"
run_installer 1 "$work/out" --prefix "$host" --machine x86_64 --uninstall
expect_output "$work/out" "kept (changed since it was installed)"
[ -f "$host/$linux_plugins/VORK.ui" ] || fail "uninstall removed an edited VORK.ui"
[ ! -e "$host/$linux_plugins/libVORK.so" ] || fail "uninstall kept the unchanged plug-in"

# A folder that may not be written (root may write anywhere).
if [ "$(id -u)" -ne 0 ]; then
    host="$work/read-only host"
    make_host "$host"
    chmod a-w "$host/$linux_plugins"
    run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --machine x86_64
    expect_output "$work/out" "cannot write to $host/$linux_plugins"
    chmod u+w "$host/$linux_plugins"
fi

# cmake --install fills the same folders as install.sh does on this machine.
host="$work/cmake host"
"$cmake_program" --install "$build_root" --prefix "$host" >"$work/out" 2>&1 || fail "cmake --install failed: $(cat "$work/out")"
if [ "$(uname -m)" = x86_64 ]; then
    expect_installed "$host" "$linux_plugins" libVORK.so
fi

[ "$failures" -eq 0 ] && echo "all install checks passed"
exit $((failures > 0))
