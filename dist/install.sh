#!/usr/bin/env bash
# Installs the VORK mount plug-in into TheSkyX (Linux and macOS), or removes it again.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: dist/install.sh [options]

Copies the built libVORK and ui/VORK.ui into TheSkyX's mount plug-in folder
and dist/mountlist VORK.txt into its "Miscellaneous Files" folder, and records
what it copied in VORK-installed-files.txt next to the plug-in.

  --prefix DIR      TheSkyX's folder (Linux: the folder holding Resources/Common,
                    e.g. ~/TheSkyX; macOS: the application bundle). Without it the
                    folder recorded in TheSkyXInstallPath.txt is used, else the
                    platform's default.
  --build-dir DIR   build folder holding the plug-in (default: build)
  --uninstall       remove the files an earlier run installed (only those, and
                    only when unchanged)
  --dry-run         say what would be done, change nothing
  --system NAME     Linux or Darwin (default: this one's)
  -h, --help        this text
EOF
}

fail() {
    echo "install.sh: $*" >&2
    exit 1
}

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
prefix=""
build_dir="$source_dir/build"
uninstall=false
dry_run=false
system="$(uname -s)"

while [ $# -gt 0 ]; do
    case "$1" in
        --prefix | --build-dir | --system)
            [ $# -ge 2 ] || fail "$1 needs a value"
            case "$1" in
                --prefix) prefix="$2" ;;
                --build-dir) build_dir="$2" ;;
                --system) system="$2" ;;
            esac
            shift 2
            ;;
        --uninstall) uninstall=true; shift ;;
        --dry-run) dry_run=true; shift ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; fail "unknown option: $1" ;;
    esac
done

linux_plugin_folders=(PlugIns64 PlugInsARM64 PlugInsARM32)

# On Linux the plug-in folder follows the library's own architecture, read
# from its ELF header (uname -m names the kernel's, which may differ).
linux_plugin_folder() {
    local library="$1"
    [ "$(head -c 4 "$library" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "$library is not an ELF library"
    local class machine
    class="$(od -An -t u1 -j 4 -N 1 "$library" | tr -d ' ')"
    machine="$(od -An -t u1 -j 18 -N 1 "$library" | tr -d ' ')"
    case "$class:$machine" in
        2:62) echo PlugIns64 ;;
        2:183) echo PlugInsARM64 ;;
        1:40) echo PlugInsARM32 ;;
        *) fail "$library is built for a machine TheSkyX has no plug-in folder for (ELF class $class, machine $machine); x86-64, 64-bit ARM and 32-bit ARM are known" ;;
    esac
}

case "$system" in
    Linux)
        library_name="libVORK.so"
        common_dir="Resources/Common"
        ;;
    Darwin)
        library_name="libVORK.dylib"
        common_dir="Contents/Resources/Common"
        plugin_dir="Contents/PlugIns/MountPlugIns"
        ;;
    *) fail "unsupported system '$system' (Linux or Darwin)" ;;
esac
list_dir="$common_dir/Miscellaneous Files"
manifest_name="VORK-installed-files.txt"

# The recorded or given path may name the host folder or a folder inside it.
host_root() {
    local path="${1%/}"
    path="${path%/Resources/Common}"
    [ "$system" = Darwin ] && path="${path%/Contents}"
    printf '%s\n' "$path"
}

find_host() {
    if [ -n "$prefix" ]; then
        host_root "$prefix"
        return
    fi
    local record
    for record in "$HOME/Library/Application Support/Software Bisque/"*/TheSkyXInstallPath.txt; do
        [ -f "$record" ] || continue
        local recorded
        recorded="$(tr -d '\r' <"$record" | head -n 1)"
        [ -n "$recorded" ] || fail "$record is empty; give TheSkyX's folder with --prefix"
        echo "install.sh: TheSkyX's folder recorded in $record" >&2
        host_root "$recorded"
        return
    done
    if [ "$system" = Darwin ]; then
        local bundles=(/Applications/TheSkyX*.app)
        [ -d "${bundles[0]}" ] || fail "TheSkyX not found in /Applications; give its application bundle with --prefix"
        [ ${#bundles[@]} -eq 1 ] || fail "several TheSkyX applications in /Applications; choose one with --prefix"
        printf '%s\n' "${bundles[0]}"
    else
        printf '%s\n' "$HOME/TheSkyX"
    fi
}

checksum() {
    if command -v sha256sum >/dev/null; then
        sha256sum "$1" | cut -d ' ' -f 1
    else
        shasum -a 256 "$1" | cut -d ' ' -f 1
    fi
}

run() {
    if $dry_run; then
        printf 'would run:'
        printf ' %q' "$@"
        printf '\n'
    else
        "$@"
    fi
}

host="$(find_host)"
[ -d "$host/$common_dir" ] || fail "no TheSkyX found at '$host' (there is no $common_dir); give TheSkyX's folder with --prefix"
library="$build_dir/$library_name"
if [ "$system" = Linux ]; then
    if $uninstall; then
        # The folder holding the record of an earlier install.
        plugin_dir=""
        for folder in "${linux_plugin_folders[@]}"; do
            [ -f "$host/$common_dir/$folder/MountPlugIns/$manifest_name" ] || continue
            [ -z "$plugin_dir" ] || fail "installed into several plug-in folders of $host; remove them by hand"
            plugin_dir="$common_dir/$folder/MountPlugIns"
        done
        [ -n "$plugin_dir" ] || fail "nothing to uninstall: no $manifest_name in the plug-in folders of $host"
    else
        [ -f "$library" ] || fail "$library not found: build the plug-in first (cmake -S . -B build && cmake --build build) or give --build-dir"
        plugin_dir="$common_dir/$(linux_plugin_folder "$library")/MountPlugIns"
    fi
fi
manifest="$host/$plugin_dir/$manifest_name"

# Manifest lines: "file <sha256> <path>" for a copied file, "dir - <path>" for a
# folder the install created; paths are relative to the host folder.
manifest_entry() {
    local kind="$1" path="$2"
    [ -f "$manifest" ] || return 1
    local line
    while IFS= read -r line; do
        case "$line" in
            "$kind "*" $path") printf '%s\n' "$line" | cut -d ' ' -f 2; return 0 ;;
        esac
    done <"$manifest"
    return 1
}

if $uninstall; then
    [ -f "$manifest" ] || fail "nothing to uninstall: $manifest not found"
    kept=0
    dirs=()
    while IFS= read -r line; do
        kind="${line%% *}"
        rest="${line#* }"
        sum="${rest%% *}"
        path="${rest#* }"
        case "$kind" in
            file)
                if [ ! -e "$host/$path" ]; then
                    echo "already gone: $host/$path"
                elif [ "$(checksum "$host/$path")" != "$sum" ]; then
                    echo "kept (changed since it was installed): $host/$path" >&2
                    kept=1
                else
                    echo "removing $host/$path"
                    run rm -f -- "$host/$path"
                fi
                ;;
            dir) dirs=("$path" "${dirs[@]+"${dirs[@]}"}") ;;
            *) fail "$manifest: unreadable line '$line'" ;;
        esac
    done <"$manifest"
    run rm -f -- "$manifest"
    for path in "${dirs[@]+"${dirs[@]}"}"; do
        if $dry_run; then
            echo "would remove the folder $host/$path if empty"
        else
            if rmdir -- "$host/$path" 2>/dev/null; then
                echo "removing the folder $host/$path"
            fi
        fi
    done
    exit "$kept"
fi

dialog="$source_dir/ui/VORK.ui"
list="$source_dir/dist/mountlist VORK.txt"
[ -f "$library" ] || fail "$library not found: build the plug-in first (cmake -S . -B build && cmake --build build) or give --build-dir"
[ -f "$dialog" ] || fail "$dialog not found"
[ -f "$list" ] || fail "$list not found"

# Refuse before changing anything: a file this installer did not put there
# (or that changed since) is never overwritten.
for target in "$plugin_dir/$library_name" "$plugin_dir/VORK.ui" "$list_dir/mountlist VORK.txt"; do
    [ -e "$host/$target" ] || continue
    recorded_sum="$(manifest_entry file "$target")" || fail "$host/$target exists and was not installed by this installer; move it away first"
    [ "$(checksum "$host/$target")" = "$recorded_sum" ] || fail "$host/$target changed since it was installed; move it away first"
done
for folder in "$plugin_dir" "$list_dir"; do
    existing="$host/$folder"
    while [ ! -d "$existing" ]; do existing="$(dirname "$existing")"; done
    [ -w "$existing" ] || fail "cannot write to $existing (run as a user who may, or give another --prefix)"
done

# Folders an earlier install created stay recorded.
entries=()
if [ -f "$manifest" ]; then
    while IFS= read -r line; do
        case "$line" in "dir "*) entries+=("$line") ;; esac
    done <"$manifest"
fi
for folder in "$plugin_dir" "$list_dir"; do
    [ -d "$host/$folder" ] && continue
    # Record every level created, outermost first.
    missing=()
    level="$folder"
    while [ ! -d "$host/$level" ]; do
        missing=("$level" "${missing[@]+"${missing[@]}"}")
        level="$(dirname "$level")"
    done
    for level in "${missing[@]}"; do
        entries+=("dir - $level")
    done
    echo "creating $host/$folder"
    run mkdir -p -- "$host/$folder"
done

copy() {
    local source="$1" target="$2"
    echo "installing $host/$target"
    run cp -- "$source" "$host/$target"
    entries+=("file $(checksum "$source") $target")
}
copy "$library" "$plugin_dir/$library_name"
copy "$dialog" "$plugin_dir/VORK.ui"
copy "$list" "$list_dir/mountlist VORK.txt"

if $dry_run; then
    echo "would record the installed files in $manifest"
else
    printf '%s\n' "${entries[@]}" >"$manifest.new"
    mv -- "$manifest.new" "$manifest"
    echo "recorded in $manifest"
fi
