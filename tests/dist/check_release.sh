#!/usr/bin/env bash
# Checks release archives made by dist/make-release: their checksums and
# members; each plug-in's machine, exports, sections and size; an install from
# each unpacked archive into a fake TheSkyX folder and an uninstall; and the
# native plug-in, installed, loaded by x2host for the simulated session.
# Usage: check_release.sh <folder with the archives> <x2host>, run in a folder
# that only the user and root may write to (its fake TheSkyX folders go there).
set -uo pipefail

out="$1"
x2host="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$(dirname "$0")/install_helpers.sh"

version="$(sed -n 's/^project(VORK VERSION \([0-9][0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"
# Largest stripped plug-in accepted: about five times today's.
max_library_bytes=$((512 * 1024))

(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files in $out"

# Architecture, ELF class and machine as readelf names them, the ELF header's
# numbers, and the plug-in folder.
arch_cases=(
    "x86_64|ELF64|Advanced Micro Devices X86-64|2 62|PlugIns64"
    "arm64|ELF64|AArch64|2 183|PlugInsARM64"
    "arm32|ELF32|ARM|1 40|PlugInsARM32"
)
members=(INSTALL LICENSE VORK.ui install.sh libVORK.so "mountlist VORK.txt")
for arch_case in "${arch_cases[@]}"; do
    IFS='|' read -r arch class machine elf_numbers plugin_folder <<<"$arch_case"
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

    # Installed from the unpacked archive into a TheSkyX of that machine, then removed.
    host="$work/TheSkyX-$arch"
    mkdir -p "$host/Resources/Common"
    read -r elf_class elf_machine <<<"$elf_numbers"
    fake_elf "$host/TheSkyX" "$elf_class" "$elf_machine"
    before="$(snapshot "$host")"
    "$unpacked/$name/install.sh" --prefix "$host" >"$work/out" 2>&1 || fail "$name: install.sh failed: $(cat "$work/out")"
    plugin_dir="$host/Resources/Common/$plugin_folder/MountPlugIns"
    for file in libVORK.so VORK.ui; do
        cmp -s "$unpacked/$name/$file" "$plugin_dir/$file" || fail "$name: $file not installed into $plugin_dir"
    done
    cmp -s "$unpacked/$name/mountlist VORK.txt" "$host/Resources/Common/Miscellaneous Files/mountlist VORK.txt" ||
        fail "$name: the hardware list was not installed"
    if [ "$arch" = x86_64 ] && [ "$(uname -m)" = x86_64 ]; then
        "$x2host" --plugin "$plugin_dir/libVORK.so" --settings "$work/settings.ini" --simulate >"$work/session" 2>&1 ||
            fail "$name: the simulated session with the installed plug-in failed: $(tail -20 "$work/session")"
        grep -qF "plug-in      $plugin_dir/libVORK.so" "$work/session" ||
            fail "$name: x2host did not load the installed plug-in: $(head -20 "$work/session")"
        echo "simulated session with the installed plug-in: passed"
    fi
    "$unpacked/$name/install.sh" --prefix "$host" --uninstall >"$work/out" 2>&1 || fail "$name: uninstall failed: $(cat "$work/out")"
    [ "$(snapshot "$host")" = "$before" ] || fail "$name: uninstall left: $(diff <(echo "$before") <(snapshot "$host"))"
done

[ "$failures" -eq 0 ] && echo "all release checks passed"
exit $((failures > 0))
