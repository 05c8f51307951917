#!/usr/bin/env bash
# Installs into fake TheSkyX folders and uninstalls again, with dist/install.sh
# and with cmake --install.
# Usage: test_install.sh <install.sh> <folder with the built plug-in> <cmake> <build folder> <plug-in folder>
# where the plug-in folder is the one the build installs into (relative to the host folder).
set -uo pipefail

installer="$1"
plugin_build_dir="$2"
cmake_program="$3"
build_root="$4"
linux_plugins="$5"
source_dir="$(cd "$(dirname "$installer")/.." && pwd)"
list_source="$source_dir/dist/mountlist VORK.txt"
dialog_source="$source_dir/ui/VORK.ui"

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
    mkdir -p "$host/Resources/Common/PlugIns64/MountPlugIns" "$host/$linux_plugins" "$host/Resources/Common/Miscellaneous Files"
    echo "other plug-in" >"$host/Resources/Common/PlugIns64/MountPlugIns/libOther.so"
    echo "2|Other|Other Mount|x| |libOther||1|1|1|" >"$host/Resources/Common/Miscellaneous Files/mountlist Other.txt"
}

expect_same_file() {
    cmp -s "$1" "$2" || fail "$2 is not a copy of $1"
}

expect_installed() {
    local host="$1" plugin_dir="$2" library="$3" built="${4:-$plugin_build_dir}"
    expect_same_file "$built/$library" "$host/$plugin_dir/$library"
    expect_same_file "$dialog_source" "$host/$plugin_dir/VORK.ui"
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

# Install and uninstall with --prefix: every file arrives, then the tree is as before.
host="$work/prefix host"
make_host "$host"
before="$(snapshot "$host")"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --dry-run
[ "$(snapshot "$host")" = "$before" ] || fail "--dry-run changed the host folder"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
[ -f "$host/$linux_plugins/VORK-installed-files.txt" ] || fail "no manifest next to the plug-in"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --prefix "$host" --uninstall --dry-run
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall did not restore the host folder"
run_installer 1 "$work/out" --prefix "$host" --uninstall
expect_output "$work/out" "nothing to uninstall"

# The start of an ELF library: class (1: 32-bit, 2: 64-bit), machine number.
fake_elf_library() {
    local folder="$1" class="$2" machine="$3"
    mkdir -p "$folder"
    printf "\\177ELF\\$(printf '%03o' "$class")\\001\\001%11s\\$(printf '%03o' "$machine")\\000" "" >"$folder/libVORK.so"
}

# The plug-in folder follows the library's architecture; folders the install
# created go again on uninstall.
for machine_case in "2 183 PlugInsARM64" "1 40 PlugInsARM32" "2 62 PlugIns64"; do
    read -r class machine folder <<<"$machine_case"
    fake_elf_library "$work/build-$folder" "$class" "$machine"
    host="$work/host-$folder"
    mkdir -p "$host/Resources/Common"
    before="$(snapshot "$host")"
    run_installer 0 "$work/out" --prefix "$host" --build-dir "$work/build-$folder"
    expect_installed "$host" "Resources/Common/$folder/MountPlugIns" libVORK.so "$work/build-$folder"
    run_installer 0 "$work/out" --prefix "$host" --uninstall
    [ "$(snapshot "$host")" = "$before" ] || fail "uninstall from $folder left: $(find "$host")"
done

# macOS: inside the application bundle.
bundle="$work/TheSkyX Professional Edition.app"
mkdir -p "$bundle/Contents/Resources/Common" "$work/mac-build"
echo "mac plug-in" >"$work/mac-build/libVORK.dylib"
before="$(snapshot "$bundle")"
run_installer 0 "$work/out" --system Darwin --prefix "$bundle" --build-dir "$work/mac-build"
expect_same_file "$work/mac-build/libVORK.dylib" "$bundle/Contents/PlugIns/MountPlugIns/libVORK.dylib"
expect_same_file "$dialog_source" "$bundle/Contents/PlugIns/MountPlugIns/VORK.ui"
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
HOME="$home" run_installer 0 "$work/out" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
HOME="$home" run_installer 0 "$work/out" --uninstall
[ ! -e "$host/$linux_plugins/libVORK.so" ] || fail "uninstall through the recorded path left the plug-in"
rm -rf "$home/Library"
make_host "$home/TheSkyX"
HOME="$home" run_installer 0 "$work/out" --build-dir "$plugin_build_dir"
expect_installed "$home/TheSkyX" "$linux_plugins" libVORK.so
HOME="$home" run_installer 0 "$work/out" --uninstall

# Clear errors, and nothing changed.
HOME="$work/nobody" run_installer 1 "$work/out" --build-dir "$plugin_build_dir"
expect_output "$work/out" "no TheSkyX found at '$work/nobody/TheSkyX'"
run_installer 1 "$work/out" --prefix "$work/prefix host" --build-dir "$work/empty"
expect_output "$work/out" "libVORK.so not found"
fake_elf_library "$work/build-sparc" 2 43
run_installer 1 "$work/out" --prefix "$work/prefix host" --build-dir "$work/build-sparc"
expect_output "$work/out" "built for a machine TheSkyX has no plug-in folder for (ELF class 2, machine 43)"
echo "not a library" >"$work/build-sparc/libVORK.so"
run_installer 1 "$work/out" --prefix "$work/prefix host" --build-dir "$work/build-sparc"
expect_output "$work/out" "is not an ELF library"
run_installer 1 "$work/out" --frobnicate
expect_output "$work/out" "unknown option: --frobnicate"

# A plug-in this installer did not put there is neither overwritten nor removed.
host="$work/foreign host"
make_host "$host"
echo "someone else's build" >"$host/$linux_plugins/libVORK.so"
before="$(snapshot "$host")"
run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_output "$work/out" "was not installed by this installer"
[ "$(snapshot "$host")" = "$before" ] || fail "a refused install changed the host folder"
run_installer 1 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall without a manifest changed the host folder"

# A file changed since it was installed stays, on reinstall and on uninstall.
host="$work/changed host"
make_host "$host"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
echo "edited" >>"$host/$linux_plugins/VORK.ui"
run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_output "$work/out" "changed since it was installed"
run_installer 1 "$work/out" --prefix "$host" --uninstall
expect_output "$work/out" "kept (changed since it was installed)"
[ -f "$host/$linux_plugins/VORK.ui" ] || fail "uninstall removed an edited VORK.ui"
[ ! -e "$host/$linux_plugins/libVORK.so" ] || fail "uninstall kept the unchanged plug-in"

# A folder that may not be written (root may write anywhere).
if [ "$(id -u)" -ne 0 ]; then
    host="$work/read-only host"
    make_host "$host"
    chmod a-w "$host/$linux_plugins"
    run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
    expect_output "$work/out" "cannot write to $host/$linux_plugins"
    chmod u+w "$host/$linux_plugins"
fi

# cmake --install puts the same files into the same folders as install.sh.
mkdir -p "$work/cmake host/Resources/Common" "$work/script host/Resources/Common"
"$cmake_program" --install "$build_root" --prefix "$work/cmake host" >"$work/out" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/out")"
run_installer 0 "$work/out" --prefix "$work/script host" --build-dir "$plugin_build_dir"
rm -f "$work/script host/Resources/Common/"*/MountPlugIns/VORK-installed-files.txt
[ "$(snapshot "$work/cmake host")" = "$(snapshot "$work/script host")" ] ||
    fail "cmake --install and install.sh differ: $(diff <(snapshot "$work/cmake host") <(snapshot "$work/script host"))"

[ "$failures" -eq 0 ] && echo "all install checks passed"
exit $((failures > 0))
