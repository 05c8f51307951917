#!/usr/bin/env bash
# Checks release archives made by dist/make-release: their checksums, names
# and members, and the version each carries; each plug-in's machine, exports,
# sections and size; x2host and vorksim beside it, stripped, for the same
# machine, without build paths, and the native ones run from the unpacked
# archive (--version, ports, doctor against vorksim with and without a site);
# an install from each unpacked Linux archive into a fake TheSkyX folder,
# which takes none of the tools, and an uninstall; the native plug-in,
# installed, loaded by x2host for the simulated session; the
# Windows zip's members, modes and time stamps, its DLL's imports and debug
# file, its hardware lists and texts. (tests/dist/test_windows_installer.sh
# runs the Windows installer.)
# Usage: check_release.sh <folder with the archives> <x2host>, run in a folder
# that only the user and root may write to (its fake TheSkyX folders go there).
set -uo pipefail

out="$1"
x2host="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$(dirname "$0")/install_helpers.sh"

version="$(cmake "-DVORK_SOURCE_DIR=$root" -P "$root/cmake/version.cmake")"
# Largest stripped plug-in accepted: about five times today's.
max_library_bytes=$((512 * 1024))
max_dll_bytes=$((2560 * 1024))

(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files in $out"
unsummed="$(cd "$out" && comm -23 <(printf "%s\n" VORK-X2-* | sort) <(sed 's/^[0-9a-f]*  //' SHA256SUMS | sort))"
[ -z "$unsummed" ] || fail "SHA256SUMS does not cover: $unsummed"

# The tools of archive $1, unpacked in folder $2, run from there as INSTALL
# says: the versions, the ports listing, and doctor against vorksim without
# and with a site. Doctor's status is 1 where a row differs: the clock row may
# on a busy machine.
check_native_tools() {
    local name="$1" shipped="$2" said status line simulator_pid failures_before="$failures"
    for tool in x2host vorksim; do
        said="$(cd "$shipped" && "./$tool" --version 2>&1)"
        [ "$said" = "$tool $version" ] || fail "$name: $tool --version says '$said', not '$tool $version'"
    done
    said="$(cd "$shipped" && ./x2host --settings "$work/tools.ini" ports 2>&1)" ||
        fail "$name: x2host ports failed: $said"
    grep -q "^the plug-in opens " <<<"$said" || fail "$name: x2host ports does not name the plug-in's port: $said"

    exec {simulator}< <(cd "$shipped" && exec ./vorksim --link "$work/line" --aligned yes 2>"$work/vorksim.log")
    simulator_pid=$!
    # The simulator prints its line once it serves.
    read -r -t 60 line <&"$simulator" || fail "$name: vorksim did not start: $(cat "$work/vorksim.log")"
    for site_case in "unjudged|" "ok|--latitude 51.4772N --longitude 0 --timezone 0"; do
        IFS='|' read -r site_row site_options <<<"$site_case"
        # shellcheck disable=SC2086 # the options are words
        said="$(cd "$work" && "$shipped/x2host" --settings "$work/tools.ini" --port "$work/line" \
            --trace-file "$work/doctor.trace" $site_options doctor 2>&1)"
        status=$?
        [ "$status" -le 1 ] && grep -q '^summary: ' <<<"$said" ||
            fail "$name: doctor ${site_options:-without a site} ended with status $status: $said"
        grep -qE "^  $site_row +site " <<<"$said" || fail "$name: doctor's site row ${site_options:+with a site }is not $site_row: $said"
        grep -qE '^  ok +model +"VORK-SIM"' <<<"$said" || fail "$name: doctor did not reach vorksim: $said"
    done
    kill "$simulator_pid"
    exec {simulator}<&-
    [ "$failures" -gt "$failures_before" ] ||
        echo "x2host and vorksim run from the unpacked archive: --version, ports, doctor with and without a site"
}

# Architecture, ELF class and machine as readelf names them, the ELF header's
# numbers, the plug-in folder, and the emulator with the libraries that run
# its programs here (none for this machine's).
arch_cases=(
    "x86_64|ELF64|Advanced Micro Devices X86-64|2 62|PlugIns64|"
    "arm64|ELF64|AArch64|2 183|PlugInsARM64|qemu-aarch64 -L /usr/aarch64-linux-gnu"
    "arm32|ELF32|ARM|1 40|PlugInsARM32|qemu-arm -L /usr/arm-linux-gnueabihf"
)
members=(INSTALL LICENSE VERSION VORK.ui install.sh libVORK.so "mountlist VORK.txt" vorksim x2host)
for arch_case in "${arch_cases[@]}"; do
    IFS='|' read -r arch class machine elf_numbers plugin_folder emulator <<<"$arch_case"
    name="VORK-X2-$version-linux-$arch"
    archive="$out/$name.tar.gz"
    if [ ! -f "$archive" ]; then
        fail "$archive is missing"
        continue
    fi
    echo "--- $name"

    expected_list="$(printf '%s/\n' "$name"; printf "$name/%s\n" "${members[@]}" | sort)"
    [ "$(tar -tzf "$archive")" = "$expected_list" ] ||
        fail "$name: the members are not the expected ones: $(diff <(echo "$expected_list") <(tar -tzf "$archive"))"
    tar -tvzf "$archive" --numeric-owner | awk '$2 != "0/0" { bad = 1 } END { exit bad }' ||
        fail "$name: members not owned by 0/0: $(tar -tvzf "$archive" --numeric-owner)"

    unpacked="$work/$arch"
    mkdir -p "$unpacked"
    tar -xzf "$archive" -C "$unpacked"
    library="$unpacked/$name/libVORK.so"
    headers="$(readelf -h "$library")"
    grep -qE "Class: +$class\$" <<<"$headers" || fail "$name: libVORK.so is not $class: $headers"
    grep -qE "Machine: +$machine\$" <<<"$headers" || fail "$name: libVORK.so is not for $machine: $headers"
    exports="$(readelf --dyn-syms -W "$library" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") { print $8 }' | sort | tr '\n' ' ')"
    [ "$exports" = "sbPlugInFactory2 sbPlugInName2 " ] || fail "$name: libVORK.so exports '$exports', not the two entry points"
    sections="$(readelf -S -W "$library")"
    ! grep -qE '\.(debug_|symtab|zdebug)' <<<"$sections" || fail "$name: libVORK.so holds debug information: $(grep -E 'debug|symtab' <<<"$sections")"
    grep -q '\.debug_info' < <(readelf -S -W "$out/$name.debug") || fail "$name.debug holds no debug information"
    build_id="$(readelf -n "$library" | sed -n 's/.*Build ID: //p')"
    [ -n "$build_id" ] && [ "$(readelf -n "$out/$name.debug" | sed -n 's/.*Build ID: //p')" = "$build_id" ] ||
        fail "$name.debug is not the debug information of its libVORK.so (build id '$build_id')"
    size="$(wc -c <"$library")"
    echo "libVORK.so: $size bytes; archive: $(wc -c <"$archive") bytes; debug information: $(wc -c <"$out/$name.debug") bytes"
    [ "$size" -le "$max_library_bytes" ] || fail "$name: libVORK.so is $size bytes, more than $max_library_bytes"

    shipped="$unpacked/$name"
    [ "$(cat "$shipped/VERSION")" = "$version" ] || fail "$name: VERSION holds '$(cat "$shipped/VERSION")', not $version"
    grep -qxF "Version $version (also in the file VERSION; ./install.sh --version says it)." "$shipped/INSTALL" ||
        fail "$name: INSTALL does not name version $version"
    [ "$("$shipped/install.sh" --version)" = "install.sh: VORK $version" ] ||
        fail "$name: install.sh --version says '$("$shipped/install.sh" --version 2>&1)'"
    for tool in x2host vorksim; do
        headers="$(readelf -h "$shipped/$tool")"
        grep -qE "Class: +$class\$" <<<"$headers" && grep -qE "Machine: +$machine\$" <<<"$headers" &&
            grep -qE "Type: +(EXEC|DYN)" <<<"$headers" || fail "$name: $tool is not a $class program for $machine: $headers"
        ! grep -qE '\.(debug_|symtab|zdebug)' < <(readelf -S -W "$shipped/$tool") || fail "$name: $tool is not stripped"
        ! strings -a "$shipped/$tool" | grep -qF -e "$root" -e "$(pwd -P)" || fail "$name: $tool holds a build path"
        # Only what every Linux of that machine has: no TinyXML-2, no libedit.
        needed="$(readelf -d "$shipped/$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
        ! grep -qE 'tinyxml|libedit' <<<"$needed" || fail "$name: $tool needs $needed"
        echo "$tool: $(wc -c <"$shipped/$tool") bytes, needs $needed"
        # Under the emulator where it is installed (qemu-user), as the cross builds' tests run.
        if [ -n "$emulator" ] && command -v "${emulator%% *}" >/dev/null; then
            # shellcheck disable=SC2086 # the emulator's words
            said="$($emulator "$shipped/$tool" --version 2>&1)"
            [ "$said" = "$tool $version" ] || fail "$name: $tool --version under ${emulator%% *} says '$said'"
        fi
    done
    if [ "$arch" = x86_64 ] && [ "$(uname -m)" = x86_64 ]; then
        check_native_tools "$name" "$shipped"
    fi

    # Installed from the unpacked archive into a TheSkyX of that machine, then removed.
    host="$work/TheSkyX-$arch"
    mkdir -p "$host/Resources/Common"
    read -r elf_class elf_machine <<<"$elf_numbers"
    fake_elf "$host/TheSkyX" "$elf_class" "$elf_machine"
    before="$(snapshot "$host")"
    "$unpacked/$name/install.sh" --prefix "$host" >"$work/out" 2>&1 || fail "$name: install.sh failed: $(cat "$work/out")"
    grep -qxF "installed VORK $version into $host; restart TheSkyX, then choose the mount under \"Brenholt Instruments\"" "$work/out" ||
        fail "$name: install.sh did not say what it installed: $(cat "$work/out")"
    installed_tools="$(find "$host" -name x2host -o -name vorksim)"
    [ -z "$installed_tools" ] || fail "$name: install.sh put the tools into TheSkyX: $installed_tools"
    plugin_dir="$host/Resources/Common/$plugin_folder/MountPlugIns"
    for file in libVORK.so VORK.ui; do
        cmp -s "$unpacked/$name/$file" "$plugin_dir/$file" || fail "$name: $file not installed into $plugin_dir"
    done
    cmp -s "$unpacked/$name/mountlist VORK.txt" "$host/Resources/Common/Miscellaneous Files/mountlist VORK.txt" ||
        fail "$name: the hardware list was not installed"
    if [ "$arch" = x86_64 ] && [ "$(uname -m)" = x86_64 ]; then
        if ! "$x2host" --plugin "$plugin_dir/libVORK.so" --settings "$work/settings.ini" --simulate >"$work/session" 2>&1; then
            fail "$name: the simulated session with the installed plug-in failed: $(tail -20 "$work/session")"
        elif ! grep -qF "plug-in      $plugin_dir/libVORK.so" "$work/session"; then
            fail "$name: x2host did not load the installed plug-in: $(head -20 "$work/session")"
        else
            echo "simulated session with the installed plug-in: passed"
        fi
    fi
    "$unpacked/$name/install.sh" --prefix "$host" --uninstall >"$work/out" 2>&1 || fail "$name: uninstall failed: $(cat "$work/out")"
    [ "$(snapshot "$host")" = "$before" ] || fail "$name: uninstall left: $(diff <(echo "$before") <(snapshot "$host"))"
done

# 64-bit Windows.
name="VORK-X2-$version-windows-x64"
zip="$out/$name.zip"
objdump=x86_64-w64-mingw32-objdump
release_time="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}"
if [ ! -f "$zip" ]; then
    fail "$zip is missing"
elif [ ! -f "$out/$name-setup.exe" ]; then
    fail "$out/$name-setup.exe is missing"
else
    echo "--- $name"
    # Each member: name, mode, time stamp; all stamps the release's, in UTC
    # at the two seconds zip resolves.
    listing="$(python3 - "$zip" "$release_time" <<'PYTHON'
import sys
import time
import zipfile

archive, epoch = sys.argv[1], int(sys.argv[2])
stamp = list(time.gmtime(epoch)[:6])
stamp[5] -= stamp[5] % 2
for member in zipfile.ZipFile(archive).infolist():
    when = "release time" if list(member.date_time) == stamp else "%04d-%02d-%02d %02d:%02d:%02d" % member.date_time
    print(member.filename, oct(member.external_attr >> 16), when, sep="|")
PYTHON
)"
    expected_listing="$(printf '%s/|0o40755|release time\n' "$name"
        for member in INSTALL.txt LICENSE.txt VORK.dll VORK.ui "mountlist VORK.txt" "mountlist64 VORK.txt"; do
            printf '%s/%s|0o100644|release time\n' "$name" "$member"
        done)"
    [ "$listing" = "$expected_listing" ] ||
        fail "$name.zip: members, modes or time stamps not the expected ones: $(diff <(echo "$expected_listing") <(echo "$listing"))"

    unpacked="$work/windows"
    python3 -m zipfile -e "$zip" "$unpacked"
    dll="$unpacked/$name/VORK.dll"
    headers="$("$objdump" -p "$dll")"
    grep -q 'file format pei-x86-64' <<<"$headers" || fail "$name: VORK.dll is not a 64-bit Windows DLL: $(head -3 <<<"$headers")"
    exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' <<<"$headers" | sort | tr '\n' ' ')"
    [ "$exports" = "sbPlugInFactory2 sbPlugInName2 " ] || fail "$name: VORK.dll exports '$exports', not the two entry points"
    # TheSkyX brings no MinGW runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll).
    imports="$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr '\n' ' ')"
    ! grep -qi '\blib[^ ]*\.dll' <<<"$imports" || fail "$name: VORK.dll needs MinGW's runtime: it imports $imports"
    sections="$("$objdump" -h "$dll")"
    ! grep -qE '\.(debug_|zdebug)' <<<"$sections" || fail "$name: VORK.dll holds debug information"
    [ "$("$objdump" -t "$dll" | grep -c '^\[')" -eq 0 ] || fail "$name: VORK.dll keeps a symbol table"
    grep -q '\.debug_info' < <("$objdump" -h "$out/$name.debug") || fail "$name.debug holds no debug information"
    # The DLL names its debug file and that file's CRC-32.
    x86_64-w64-mingw32-objcopy --dump-section ".gnu_debuglink=$work/debuglink" "$dll" "$work/dll-copy" 2>"$work/out" ||
        fail "$name: VORK.dll names no debug file: $(cat "$work/out")"
    python3 - "$work/debuglink" "$out/$name.debug" "$name.debug" <<'PYTHON' || fail "$name: VORK.dll does not name $name.debug with its checksum"
import sys
import zlib

link, debug, expected_name = sys.argv[1:]
data = open(link, "rb").read()
named = data[: data.index(b"\0")].decode()
sys.exit(named != expected_name or int.from_bytes(data[-4:], "little") != zlib.crc32(open(debug, "rb").read()))
PYTHON
    size="$(wc -c <"$dll")"
    echo "VORK.dll: $size bytes, imports $imports; zip: $(wc -c <"$zip") bytes; installer: $(wc -c <"$out/$name-setup.exe") bytes; debug information: $(wc -c <"$out/$name.debug") bytes"
    [ "$size" -le "$max_dll_bytes" ] || fail "$name: VORK.dll is $size bytes, more than $max_dll_bytes"
    grep -q 'file format pei-x86-64' < <("$objdump" -f "$out/$name-setup.exe") || fail "$name-setup.exe is not a 64-bit Windows program"

    for text in INSTALL.txt LICENSE.txt "mountlist VORK.txt" "mountlist64 VORK.txt"; do
        ! grep -qv $'\r$' "$unpacked/$name/$text" || fail "$name: $text has lines without CR LF"
    done
    cmp -s <(tr -d '\r' <"$unpacked/$name/LICENSE.txt") "$root/LICENSE" || fail "$name: LICENSE.txt is not LICENSE"
    cmp -s <(tr -d '\r' <"$unpacked/$name/INSTALL.txt") <(sed "s/@VERSION@/$version/" "$root/dist/windows/INSTALL.txt") ||
        fail "$name: INSTALL.txt is not dist/windows/INSTALL.txt for version $version"
    cmp -s "$unpacked/$name/VORK.ui" "$root/ui/VORK.ui" || fail "$name: VORK.ui is not ui/VORK.ui"
    # The lists: the comments and entries of dist/'s one list, each entry
    # naming the DLL and offered on Windows alone.
    list_fields() {
        tr -d '\r' <"$1" | awk -F'|' -v OFS='|' "$2"
    }
    shared='/^\/\// { print; next } { print $1, $2, $3, $4, $5, $7, $11 }'
    for list in "mountlist VORK.txt" "mountlist64 VORK.txt"; do
        [ "$(list_fields "$unpacked/$name/$list" "$shared")" = "$(list_fields "$root/dist/mountlist VORK.txt" "$shared")" ] ||
            fail "$name: $list has other comments or entries than dist/mountlist VORK.txt"
        windows_fields="$(list_fields "$unpacked/$name/$list" '!/^\/\// { print $6, $8, $9, $10 }' | sort -u)"
        [ "$windows_fields" = "VORK|1|0|0" ] || fail "$name: $list's entries do not all name VORK for Windows alone: $windows_fields"
    done
fi

[ "$failures" -eq 0 ] && echo "all release checks passed"
exit $((failures > 0))
