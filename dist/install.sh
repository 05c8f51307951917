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

It changes nothing outside TheSkyX's folder and nothing through a symbolic
link; it refuses a record naming other files (see the README).
EOF
}

fail() {
    echo "install.sh: $*" >&2
    exit 1
}

# A relative path given to cd would otherwise be looked up in CDPATH.
unset CDPATH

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

# Sets host from a path naming the host folder or a folder inside it. Paths
# are passed in variables, not through $(...), which drops trailing newlines.
set_host() {
    host="${1%/}"
    host="${host%/Resources/Common}"
    if [ "$system" = Darwin ]; then host="${host%/Contents}"; fi
}

find_host() {
    if [ -n "$prefix" ]; then
        set_host "$prefix"
        return
    fi
    [ -n "${HOME:-}" ] || fail "HOME is not set, so TheSkyX cannot be looked for; give its folder with --prefix"
    local record
    for record in "$HOME/Library/Application Support/Software Bisque/"*/TheSkyXInstallPath.txt; do
        [ -f "$record" ] || continue
        local recorded
        recorded="$(tr -d '\r' <"$record" | head -n 1)"
        [ -n "$recorded" ] || fail "$record is empty; give TheSkyX's folder with --prefix"
        echo "install.sh: TheSkyX's folder recorded in $record" >&2
        set_host "$recorded"
        return
    done
    if [ "$system" = Darwin ]; then
        local bundles=(/Applications/TheSkyX*.app)
        [ -d "${bundles[0]}" ] || fail "TheSkyX not found in /Applications; give its application bundle with --prefix"
        [ ${#bundles[@]} -eq 1 ] || fail "several TheSkyX applications in /Applications; choose one with --prefix"
        host="${bundles[0]}"
    else
        host="$HOME/TheSkyX"
    fi
}

# Read from standard input: given a file name, the tools escape some names.
checksum() {
    if command -v sha256sum >/dev/null; then
        sha256sum <"$1" | cut -d ' ' -f 1
    else
        shasum -a 256 <"$1" | cut -d ' ' -f 1
    fi
}

# Sets physical to the path of folder $1 with every link resolved.
set_physical() {
    physical="$(cd -P -- "$1" && pwd -P && echo .)" || fail "cannot enter $1"
    physical="${physical%?.}"
}

find_host
[ -d "$host/$common_dir" ] || fail "no TheSkyX found at '$host' (there is no $common_dir); give TheSkyX's folder with --prefix"
set_physical "$host"
host_tree="$physical"

# Every folder it writes in must be inside the host's own tree: a link there
# may lead into another folder of the host, never out of it or to nothing.
check_folder() {
    local level="$1"
    while [ ! -e "$host/$level" ]; do
        [ ! -L "$host/$level" ] || fail "$host/$level is a symbolic link to nothing; remove it first"
        case "$level" in
            */*) level="${level%/*}" ;;
            *) fail "$host/$level is missing" ;;
        esac
    done
    [ -d "$host/$level" ] || fail "$host/$level is not a folder; move it away first"
    set_physical "$host/$level"
    case "$physical" in
        "$host_tree" | "$host_tree"/*) ;;
        *) fail "$host/$level leads to $physical, outside TheSkyX's folder $host_tree; the installer changes nothing outside it" ;;
    esac
}

# A file it writes, replaces or removes is never reached through a link.
check_file() {
    [ ! -L "$host/$1" ] || fail "$host/$1 is a symbolic link; the installer writes and removes no file through a link: remove it first"
    [ ! -e "$host/$1" ] || [ -f "$host/$1" ] || fail "$host/$1 is not a regular file; move it away first"
}

library="$build_dir/$library_name"
if [ "$system" = Linux ]; then
    if $uninstall; then
        # The folder holding the record of an earlier install.
        plugin_dir=""
        for folder in "${linux_plugin_folders[@]}"; do
            [ -e "$host/$common_dir/$folder/MountPlugIns/$manifest_name" ] || [ -L "$host/$common_dir/$folder/MountPlugIns/$manifest_name" ] || continue
            [ -z "$plugin_dir" ] || fail "installed into several plug-in folders of $host; remove them by hand"
            plugin_dir="$common_dir/$folder/MountPlugIns"
        done
        [ -n "$plugin_dir" ] || fail "nothing to uninstall: no $manifest_name in the plug-in folders of $host"
    else
        [ -f "$library" ] || fail "$library not found: build the plug-in first (cmake -S . -B build && cmake --build build) or give --build-dir"
        plugin_dir="$common_dir/$(linux_plugin_folder "$library")/MountPlugIns"
    fi
fi
manifest="$plugin_dir/$manifest_name"

# The only names a manifest may hold: the three files and the folders between
# Resources/Common (or the bundle's Contents) and theirs.
installed_files=("$plugin_dir/$library_name" "$plugin_dir/VORK.ui" "$list_dir/mountlist VORK.txt")
created_folders=()
for folder in "$plugin_dir" "$list_dir"; do
    level="$folder"
    while [ "$level" != "$common_dir" ] && [[ "$common_dir" != "$level"/* ]]; do
        created_folders+=("$level")
        level="${level%/*}"
    done
done

is_one_of() {
    local wanted="$1" item
    shift
    for item in "$@"; do
        [ "$item" != "$wanted" ] || return 0
    done
    return 1
}

valid_entry() {
    case "$1" in
        file) [[ "$2" =~ ^[0-9a-f]{64}$ ]] && is_one_of "$3" "${installed_files[@]}" ;;
        dir) [ "$2" = - ] && is_one_of "$3" "${created_folders[@]}" ;;
        *) return 1 ;;
    esac
}

for folder in "$plugin_dir" "$list_dir"; do
    check_folder "$folder"
done
check_file "$manifest"

# Manifest lines: "file <sha256> <path>" for a copied file, "dir - <path>" for
# a folder the install created; paths are relative to the host folder. A line
# naming anything else is refused: the manifest's folder may be writable by
# others, and what it names is removed.
recorded_kinds=()
recorded_sums=()
recorded_paths=()
if [ -e "$host/$manifest" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
        kind="${line%% *}"
        rest="${line#* }"
        sum="${rest%% *}"
        path="${rest#* }"
        if [ "$line" != "$kind $sum $path" ] || ! valid_entry "$kind" "$sum" "$path"; then
            fail "$host/$manifest: the line '$line' names no file or folder this installer installs into $host; nothing changed (remove the line, or the file, by hand)"
        fi
        recorded_kinds+=("$kind")
        recorded_sums+=("$sum")
        recorded_paths+=("$path")
    done <"$host/$manifest"
fi

recorded_sum() {
    local index
    for ((index = 0; index < ${#recorded_paths[@]}; index++)); do
        if [ "${recorded_kinds[index]}" = file ] && [ "${recorded_paths[index]}" = "$1" ]; then
            printf '%s\n' "${recorded_sums[index]}"
            return 0
        fi
    done
    return 1
}

# Prints what is done, or with --dry-run what would be.
report() {
    if $dry_run; then echo "would $1"; else echo "$2"; fi
}

# The changes. Each checks its folder and its target once more right before it
# is made, as others who may write to the folder could have put a link there.

# The temporary file being written, removed when the run stops early.
temporary=""
trap '[ -z "$temporary" ] || rm -f -- "$temporary"' EXIT

# Writes standard input to file $2 (mode $1) through a temporary file in its
# folder, moved into place.
put_file() {
    local mode="$1" target="$2" folder="${2%/*}"
    $dry_run && return
    check_folder "$folder"
    temporary="$(mktemp -- "$host/$folder/.VORK.XXXXXX")" || fail "cannot create a file in $host/$folder"
    exec 3>>"$temporary"
    if [ -L "$temporary" ] || ! [ "$temporary" -ef /dev/fd/3 ]; then
        exec 3>&-
        fail "$temporary was replaced by someone else while installing; nothing written"
    fi
    cat >&3
    exec 3>&-
    [ ! -L "$temporary" ] || fail "$temporary was replaced by someone else while installing"
    chmod -- "$mode" "$temporary"
    check_folder "$folder"
    check_file "$target"
    mv -f -- "$temporary" "$host/$target"
    temporary=""
}

remove_file() {
    report "remove $host/$1" "removing $host/$1"
    $dry_run && return
    check_folder "${1%/*}"
    check_file "$1"
    rm -f -- "$host/$1"
}

make_folder() {
    report "create $host/$1" "creating $host/$1"
    $dry_run && return
    check_folder "${1%/*}"
    mkdir -- "$host/$1" || fail "cannot create $host/$1"
}

# True when the folder was removed, because it was empty.
remove_folder() {
    if $dry_run; then
        echo "would remove the folder $host/$1 if empty"
        return 0
    fi
    check_folder "${1%/*}"
    [ ! -L "$host/$1" ] || return 1
    rmdir -- "$host/$1" 2>/dev/null || return 1
    echo "removing the folder $host/$1"
}

write_manifest() {
    report "record the installed files in $host/$manifest" "recording the installed files in $host/$manifest"
    put_file 644 "$manifest" <<<"$(printf '%s\n' "$@")"
}

if $uninstall; then
    [ "${#recorded_paths[@]}" -gt 0 ] || fail "nothing to uninstall: $host/$manifest not found or empty"
    for ((index = 0; index < ${#recorded_paths[@]}; index++)); do
        [ "${recorded_kinds[index]}" = dir ] || check_file "${recorded_paths[index]}"
    done
    kept_files=()
    kept_folders=()
    folders=()
    for ((index = 0; index < ${#recorded_paths[@]}; index++)); do
        path="${recorded_paths[index]}"
        sum="${recorded_sums[index]}"
        if [ "${recorded_kinds[index]}" = dir ]; then
            folders=("$path" "${folders[@]+"${folders[@]}"}")
        elif [ ! -e "$host/$path" ]; then
            echo "already gone: $host/$path"
        elif [ "$(checksum "$host/$path")" != "$sum" ]; then
            echo "kept (changed since it was installed): $host/$path" >&2
            kept_files+=("file $sum $path")
        else
            remove_file "$path"
        fi
    done
    # A kept file stays recorded, with the folders that still hold it.
    [ "${#kept_files[@]}" -gt 0 ] || remove_file "$manifest"
    for path in "${folders[@]+"${folders[@]}"}"; do
        remove_folder "$path" || kept_folders+=("dir - $path")
    done
    [ "${#kept_files[@]}" -gt 0 ] || exit 0
    write_manifest "${kept_files[@]}" "${kept_folders[@]+"${kept_folders[@]}"}"
    exit 1
fi

dialog="$source_dir/ui/VORK.ui"
list="$source_dir/dist/mountlist VORK.txt"
[ -f "$library" ] || fail "$library not found: build the plug-in first (cmake -S . -B build && cmake --build build) or give --build-dir"
[ -f "$dialog" ] || fail "$dialog not found"
[ -f "$list" ] || fail "$list not found"

# Refuse before changing anything: a file this installer did not put there
# (or that changed since) is never overwritten.
for target in "${installed_files[@]}"; do
    check_file "$target"
    [ -e "$host/$target" ] || continue
    sum="$(recorded_sum "$target")" || fail "$host/$target exists and was not installed by this installer; move it away first"
    [ "$(checksum "$host/$target")" = "$sum" ] || fail "$host/$target changed since it was installed; move it away first"
done
for folder in "$plugin_dir" "$list_dir"; do
    existing="$host/$folder"
    while [ ! -d "$existing" ]; do existing="${existing%/*}"; done
    [ -w "$existing" ] || fail "cannot write to $existing (run as a user who may, or give another --prefix)"
done

# Folders an earlier install created stay recorded.
entries=()
for ((index = 0; index < ${#recorded_paths[@]}; index++)); do
    if [ "${recorded_kinds[index]}" = dir ]; then entries+=("dir - ${recorded_paths[index]}"); fi
done
for folder in "$plugin_dir" "$list_dir"; do
    [ -d "$host/$folder" ] && continue
    # Create and record every missing level, outermost first.
    missing=()
    level="$folder"
    while [ ! -d "$host/$level" ]; do
        missing=("$level" "${missing[@]+"${missing[@]}"}")
        level="${level%/*}"
    done
    for level in "${missing[@]}"; do
        is_one_of "dir - $level" "${entries[@]+"${entries[@]}"}" || entries+=("dir - $level")
        make_folder "$level"
    done
done

copy() {
    local mode="$1" source="$2" target="$3"
    report "install $host/$target" "installing $host/$target"
    put_file "$mode" "$target" <"$source"
    entries+=("file $(checksum "$source") $target")
}
copy 755 "$library" "$plugin_dir/$library_name"
copy 644 "$dialog" "$plugin_dir/VORK.ui"
copy 644 "$list" "$list_dir/mountlist VORK.txt"
write_manifest "${entries[@]}"
