#!/usr/bin/env bash
# Builds the Windows release with dist/make-release and runs its installer
# and uninstaller silently under Wine, in a Wine prefix of its own, against
# fake TheSkyX folders: the files and the hardware lists installed, the
# uninstall entry, the tree exactly as before once uninstalled, and the
# folders it refuses with nothing changed.
# Usage: test_windows_installer.sh <source folder>
set -uo pipefail

source_dir="$1"
source "$(dirname "$0")/install_helpers.sh"

for tool in wine wineboot wineserver makensis x86_64-w64-mingw32-g++-posix python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (tools/install-build-deps installs what .ci/packages lists)" >&2
        exit 1
    fi
done

version="$(cmake "-DVORK_SOURCE_DIR=$source_dir" -P "$source_dir/cmake/version.cmake")"
name="VORK-X2-$version-windows-x64"
if ! "$source_dir/dist/make-release" --arch windows-x64 --out "$work/release" --jobs 2 >"$work/release.log" 2>&1; then
    cat "$work/release.log" >&2
    echo "FAIL: dist/make-release --arch windows-x64 failed" >&2
    exit 1
fi
setup="$work/release/$name-setup.exe"
python3 -m zipfile -e "$work/release/$name.zip" "$work/zip"
shipped="$work/zip/$name"

# Wine, its prefix and the Documents folder it links to $HOME, all in the scratch folder.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
trap 'wineserver -k 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; echo "FAIL: wineboot -i failed" >&2; exit 1; }
wineserver -w

drive_c="$WINEPREFIX/drive_c"
records="$HOME/Software Bisque"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VORK X2'
plugin_folder="Resources/Common/PlugIns64/MountPlugIns"
list_folder="Resources/Common/Miscellaneous Files"

windows_path() {
    local path="${1#"$drive_c"/}"
    printf 'C:\\%s' "${path//\//\\}"
}

# run_setup <expected status> [TheSkyX's folder, a Windows path]. The
# installer reads /D= to the end of its command line, unquoted; Wine quotes an
# argument that holds a space, so the option goes over word by word.
run_setup() {
    local expected="$1" words=() status
    [ $# -lt 2 ] || read -r -a words <<<"/D=$2"
    wine "$setup" /S "${words[@]}" >"$work/out" 2>&1
    status=$?
    [ "$status" -eq "$expected" ] || fail "setup /S ${words[*]} gave status $status, not $expected: $(cat "$work/out")"
}

# The uninstaller as the uninstall entry names it, run silently. It copies
# itself to the temporary folder and runs from there: wait for Wine's last
# process.
run_uninstaller() {
    local command
    command="$(registry_value UninstallString)"
    [ -n "$command" ] || { fail "no UninstallString to run"; return; }
    wine "$(tr -d '"' <<<"$command")" /S >"$work/out" 2>&1 || fail "the uninstaller failed: $(cat "$work/out")"
    wineserver -w
}

registry_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name && $2 ~ /^REG_/ { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print }'
}

uninstall_entry_absent() {
    ! wine reg query "$uninstall_key" >/dev/null 2>&1
}

# A TheSkyX folder: another vendor's plug-in and list, and a list of our
# name holding a user's own lines (a comment, an entry of their own for this
# plug-in, a line of UTF-8 and a last line without line end).
make_windows_host() {
    local host="$1"
    mkdir -p "$host/$plugin_folder" "$host/$list_folder"
    echo "other plug-in" >"$host/$plugin_folder/Other.dll"
    printf '2|Other|Other Mount|x| |Other||1|0|0|\r\n' >"$host/$list_folder/mountlist64 Other.txt"
    printf '// my own entries\r\n2|Brenholt Instruments|VORK Fork Mount (pier 2)|mine| |VORK||1|0|0|\r\n// Observatoire d\xc3\xa9t\xc3\xa9\n2|Me|Mine| | |VORK||1|0|0|' \
        >"$host/$list_folder/mountlist64 VORK.txt"
}

# The tree expected once installed into a copy of $1 (its state before) at $2.
expected_installed_tree() {
    local before="$1" expected="$work/expected"
    rm -rf "$expected"
    cp -a "$before" "$expected"
    mkdir -p "$expected/$plugin_folder" "$expected/$list_folder"
    cp "$shipped/VORK.dll" "$shipped/VORK.ui" "$expected/$plugin_folder/"
    cp "$2/$plugin_folder/VORK-uninstall.exe" "$expected/$plugin_folder/"
    local list
    for list in "mountlist64 VORK.txt" "mountlist VORK.txt"; do
        if [ -e "$before/$list_folder/$list" ]; then
            cat "$shipped/$list" "$before/$list_folder/$list" >"$expected/$list_folder/$list"
        else
            cp "$shipped/$list" "$expected/$list_folder/$list"
        fi
    done
    snapshot "$expected"
}

# Installs into $1 with the options that follow, checks every file and the
# uninstall entry, installs once more (nothing may change), uninstalls and
# expects the tree as it was.
expect_round_trip() {
    local host="$1" before_copy="$work/before" before expected
    shift
    rm -rf "$before_copy"
    cp -a "$host" "$before_copy"
    before="$(snapshot "$host")"
    run_setup 0 "$@"
    [ -f "$host/$plugin_folder/VORK-uninstall.exe" ] || { fail "setup into ${1:-the recorded folder} installed no uninstaller into $host"; return; }
    expected="$(expected_installed_tree "$before_copy" "$host")"
    [ "$(snapshot "$host")" = "$expected" ] ||
        fail "setup into ${1:-the recorded folder} installed other than expected: $(diff <(echo "$expected") <(snapshot "$host"))"
    local field
    for field in "DisplayName|VORK X2 mount plug-in for TheSkyX" "DisplayVersion|$version" \
        "Publisher|$(sed -n 's/^Copyright (c) [0-9]* //p' "$source_dir/LICENSE")" \
        "InstallLocation|$(windows_path "$host")" \
        "UninstallString|\"$(windows_path "$host/$plugin_folder/VORK-uninstall.exe")\""; do
        IFS='|' read -r value_name value <<<"$field"
        [ "$(registry_value "$value_name")" = "$value" ] ||
            fail "the uninstall entry's $value_name is '$(registry_value "$value_name")', not '$value'"
    done
    run_setup 0 "$@"
    [ "$(snapshot "$host")" = "$expected" ] ||
        fail "setup into ${1:-the recorded folder} once more changed the tree: $(diff <(echo "$expected") <(snapshot "$host"))"
    run_uninstaller
    [ "$(snapshot "$host")" = "$before" ] ||
        fail "uninstall did not restore $host: $(diff <(echo "$before") <(snapshot "$host"))"
    uninstall_entry_absent || fail "the uninstall entry is still there after uninstalling"
}

# expect_refused <folder> <options...>: status 2, the folder and the registry unchanged.
expect_refused() {
    local host="$1" before entry_before
    shift
    before="$(snapshot "$host")"
    entry_before="$(wine reg query "$uninstall_key" /s 2>&1 | tr -d '\r')"
    run_setup 2 "$@"
    [ "$(snapshot "$host")" = "$before" ] ||
        fail "a refused setup into ${1:-the recorded folder} changed $host: $(diff <(echo "$before") <(snapshot "$host"))"
    [ "$(wine reg query "$uninstall_key" /s 2>&1 | tr -d '\r')" = "$entry_before" ] ||
        fail "a refused setup into ${1:-the recorded folder} changed the uninstall entry"
}

# Found through the path TheSkyX recorded; a record whose folder is gone is passed over.
host="$drive_c/Program Files (x86)/Software Bisque/TheSkyX Professional Edition"
make_windows_host "$host"
mkdir -p "$records/TheSky Old Edition" "$records/TheSkyX Professional Edition"
printf 'C:\\Gone\\TheSkyX\r\n' >"$records/TheSky Old Edition/TheSkyXInstallPath.txt"
printf '%s\r\n' "$(windows_path "$host")" >"$records/TheSkyX Professional Edition/TheSkyXInstallPath.txt"
expect_round_trip "$host"

# Given with /D= (here as its Resources\Common folder) into a TheSkyX folder
# with no plug-in folder and no lists: the folders it creates go again.
bare="$drive_c/TheSkyX Bare"
mkdir -p "$bare/Resources/Common"
expect_round_trip "$bare" "$(windows_path "$bare")\\Resources\\Common"

# Refused, with nothing changed.
empty="$drive_c/Not TheSkyX"
mkdir -p "$empty/Resources"
expect_refused "$empty" "$(windows_path "$empty")"
foreign="$drive_c/TheSkyX Foreign"
make_windows_host "$foreign"
echo "someone else's build" >"$foreign/$plugin_folder/VORK.dll"
expect_refused "$foreign" "$(windows_path "$foreign")"
run_setup 0 "$(windows_path "$bare")"
expect_refused "$host" "$(windows_path "$host")"
run_uninstaller
mv "$records" "$work/records"
expect_refused "$host"
mv "$work/records" "$records"

[ "$failures" -eq 0 ] && echo "windows installer checks passed"
exit $((failures > 0))
