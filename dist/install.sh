#!/usr/bin/env bash
# Installs the VORK mount plug-in into TheSkyX (Linux and macOS), or removes it again.

# Functions a caller exports replace commands of the same name, builtins too.
# In POSIX mode the special builtins (unset, set) come before functions, so
# these lines remove them before any other command runs.
caller_posix="${POSIXLY_CORRECT+set}"
POSIXLY_CORRECT=1
set -f
unset -f compgen
# shellcheck disable=SC2046 # one word a name, not globbed (set -f)
unset -f -- $(compgen -A function)
[ -n "$caller_posix" ] || unset POSIXLY_CORRECT

# Options a caller exports through SHELLOPTS or BASHOPTS would change how
# names match and expand here.
set +o allexport +o noclobber +o noglob +o keyword +o posix +o xtrace +o verbose
set -o braceexpand
shopt -u nocasematch nocaseglob nullglob failglob dotglob extglob expand_aliases
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: install.sh [options]

Copies libVORK, VORK.ui and "mountlist VORK.txt" into TheSkyX: the library and
the dialog into its mount plug-in folder, the list into its "Miscellaneous
Files" folder, and records what it copied in VORK-installed-files.txt next to
the plug-in. Run from an unpacked release archive it takes the files beside
it; run from the source tree, the built library and the tree's ui/ and dist/.

  --prefix DIR      TheSkyX's folder (Linux: the folder holding Resources/Common,
                    e.g. ~/TheSkyX; macOS: the application bundle). Without it the
                    folder recorded in TheSkyXInstallPath.txt is used, else the
                    platform's default.
  --build-dir DIR   build folder holding the plug-in (source tree; default: build)
  --machine NAME    the machine TheSkyX runs on: x86_64, arm64 or arm32 (Linux;
                    default: read from TheSkyX's program where it is found)
  --uninstall       remove the files an earlier run installed (only those, and
                    only when unchanged)
  --dry-run         say what would be done, change nothing
  --system NAME     Linux or Darwin (default: this one's)
  --version         the version it installs
  -h, --help        this text

It changes nothing outside TheSkyX's folder and nothing through a symbolic
link; it refuses a record naming other files, and a record or folders (from
the root down) that another user may write to (see the README).
EOF
}

fail() {
    echo "install.sh: $*" >&2
    exit 1
}

# A relative path given to cd would otherwise be looked up in CDPATH.
unset CDPATH

# What it creates is 755 (folders, the library) or 644 whatever the caller's
# umask: a folder others may write to would make every later run refuse it.
umask 022

# Sets physical to the path of folder $1 with every link resolved.
set_physical() {
    physical="$(cd -P -- "$1" && pwd -P && echo .)" || fail "cannot enter $1"
    physical="${physical%?.}"
}

# The script's folder from $0 itself: $(dirname ...) drops trailing newlines.
case "$0" in
    */*) set_physical "${0%/*}/" ;;
    *) set_physical . ;;
esac
script_dir="$physical"
prefix=""
build_dir=""
machine=""
uninstall=false
dry_run=false
show_version=false
system="$(uname -s)"

while [ $# -gt 0 ]; do
    case "$1" in
        --prefix | --build-dir | --system | --machine)
            [ $# -ge 2 ] || fail "$1 needs a value"
            case "$2" in
                -*) fail "$1 $2: a value starting with '-' reads as an option; for a folder of that name write ./$2" ;;
            esac
            case "$1" in
                --prefix) prefix="$2" ;;
                --build-dir) build_dir="$2" ;;
                --system) system="$2" ;;
                --machine) machine="$2" ;;
            esac
            shift 2
            ;;
        --uninstall) uninstall=true; shift ;;
        --dry-run) dry_run=true; shift ;;
        --version) show_version=true; shift ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; fail "unknown option: $1" ;;
    esac
done

# Linux machines: the name a user gives, the ELF class and machine number of
# a program built for it, and the plug-in folder TheSkyX reads on it.
linux_machines=("x86_64 2 62 PlugIns64" "arm64 2 183 PlugInsARM64" "arm32 1 40 PlugInsARM32")
linux_plugin_folders=(PlugIns64 PlugInsARM64 PlugInsARM32)

# Sets elf_machine to the machine a Linux library or program ($2 says which)
# is built for, read from its ELF header (uname -m names the kernel's, which may differ).
set_elf_machine() {
    local file="$1" class number entry
    [ -r "$file" ] || fail "cannot read $file"
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "$file is not an ELF $2"
    class="$(od -An -t u1 -j 4 -N 1 "$file" | tr -d ' ')"
    number="$(od -An -t u1 -j 18 -N 1 "$file" | tr -d ' ')"
    for entry in "${linux_machines[@]}"; do
        read -r elf_machine entry_class entry_number _ <<<"$entry"
        [ "$class:$number" != "$entry_class:$entry_number" ] || return 0
    done
    fail "$file is built for a machine TheSkyX has no plug-in folder for (ELF class $class, machine $number); x86-64, 64-bit ARM and 32-bit ARM are known"
}

plugin_folder_of() {
    local entry name folder
    for entry in "${linux_machines[@]}"; do
        read -r name _ _ folder <<<"$entry"
        [ "$name" != "$1" ] || { echo "$folder"; return 0; }
    done
    return 1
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
        [ -z "$machine" ] || fail "--machine is for Linux; on macOS the plug-in folder is the same for every machine"
        ;;
    *) fail "unsupported system '$system' (Linux or Darwin)" ;;
esac
if [ -n "$machine" ]; then
    plugin_folder_of "$machine" >/dev/null || fail "unknown machine '$machine' (x86_64, arm64 or arm32)"
fi
list_dir="$common_dir/Miscellaneous Files"
manifest_name="VORK-installed-files.txt"

# Beside the script in an unpacked release archive, else in the source tree.
if [ -z "$build_dir" ] && [ -f "$script_dir/$library_name" ]; then
    library="$script_dir/$library_name"
    dialog="$script_dir/VORK.ui"
    list="$script_dir/mountlist VORK.txt"
    missing_library_hint="the release archive is incomplete: unpack it again"
    [ -f "$script_dir/VERSION" ] || fail "$script_dir/VERSION not found: $missing_library_hint"
    version="$(head -n 1 -- "$script_dir/VERSION")"
else
    source_dir="${script_dir%/*}"
    library="${build_dir:-$source_dir/build}/$library_name"
    dialog="$source_dir/ui/VORK.ui"
    list="$source_dir/dist/mountlist VORK.txt"
    missing_library_hint="build the plug-in first (cmake -S . -B build && cmake --build build) or give --build-dir"
    # The version the build wrote; before a build, the tree's.
    version_header="${build_dir:-$source_dir/build}/generated/vork_version.h"
    if [ -f "$version_header" ]; then
        version="$(sed -n 's/^#define VORK_VERSION_TEXT "\(.*\)"$/\1/p' "$version_header")"
    elif [ -f "$source_dir/cmake/version.cmake" ] && command -v cmake >/dev/null; then
        version="$(cmake "-DVORK_SOURCE_DIR=$source_dir" -P "$source_dir/cmake/version.cmake" 2>/dev/null)" || version=""
    else
        version=""
    fi
fi
if $show_version; then
    [ -n "$version" ] || fail "no version: build the plug-in first, or install cmake"
    echo "install.sh: VORK $version"
    exit 0
fi

# Sets host from a path naming the host folder or a folder inside it. Paths
# are passed in variables, not through $(...), which drops trailing newlines.
set_host() {
    host="${1%/}"
    host="${host%/Resources/Common}"
    if [ "$system" = Darwin ]; then host="${host%/Contents}"; fi
    case "$host" in -*) host="./$host" ;; esac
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
        [ -r "$record" ] || fail "cannot read $record; give TheSkyX's folder with --prefix"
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
    [ -r "$1" ] || fail "cannot read $1"
    if command -v sha256sum >/dev/null; then
        sha256sum <"$1" | cut -d ' ' -f 1
    else
        shasum -a 256 <"$1" | cut -d ' ' -f 1
    fi
}

find_host
# Checked before anything changes: a run that could not write its record
# would leave files it cannot name. The room covers the longest path the
# installer makes below the host folder: a record below a folder under its
# temporary name.
max_path="$(getconf PATH_MAX / 2>/dev/null || echo 1024)"
[ $((${#host} + 128)) -lt "$max_path" ] ||
    fail "the path of TheSkyX's folder '$host' is ${#host} bytes long, too long to install below on this system (paths up to $((max_path - 1)) bytes); move TheSkyX to a shorter path"
[ -d "$host/$common_dir" ] || fail "no TheSkyX found at '$host' (there is no $common_dir); give TheSkyX's folder with --prefix"
# From here on it works in the folder the path leads to now, so that a link
# on the way swapped later changes nothing.
set_physical "$host"
host="$physical"

# One run at a time in a TheSkyX folder: a second would mix its files and
# record with the first's. The lock is the kernel's, on the folder itself, so
# it goes with the run however that ends.
exec 9<"$host"
perl -MFcntl=:flock -e 'open(my $folder, "<&=", 9) or exit 1; flock($folder, LOCK_EX | LOCK_NB) or exit 1' ||
    fail "another run of install.sh is changing $host; run this again when it has finished"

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
        "$host" | "$host"/*) ;;
        *) fail "$host/$level leads to $physical, outside TheSkyX's folder $host; the installer changes nothing outside it" ;;
    esac
}

# A file it writes, replaces or removes is never reached through a link.
check_file() {
    [ ! -L "$host/$1" ] || fail "$host/$1 is a symbolic link; the installer writes and removes no file through a link: remove it first"
    [ ! -e "$host/$1" ] || [ -f "$host/$1" ] || fail "$host/$1 is not a regular file; move it away first"
}

running_user="$(id -u)"
running_name="$(id -un)"

# Users in group $1 (by number): its listed members and those for whom it is
# the primary group. Fails where the user database cannot be read.
group_members() {
    command -v getent >/dev/null || return 1
    local entry
    entry="$(getent group "$1")" || return 1
    printf '%s\n' "${entry##*:}" | tr ',' '\n'
    getent passwd | awk -F: -v gid="$1" '$4 == gid { print $1 }'
}

# A user who may write to a folder the installer works in could create or
# swap names there between its check and its change (a sticky bit stops her
# renaming what is not hers, not creating names), and one who may write to a
# folder above could swap the folders below; whoever may write to the record
# could make it name files to remove. No check in a script closes such a race,
# so every folder from the root down to each one it works in, and the record,
# may be written only by the user running it and root.
checked_writers=$'\n'
walked_levels=$'\n'
if stat -c '%u' / >/dev/null 2>&1; then stat_format=(-c '%u %g %a'); else stat_format=(-f '%u %g %Lp'); fi
# check_writers <path> [record]
check_writers() {
    local path="$1" owner group mode others risk fix
    case "$checked_writers" in *$'\n'"$path"$'\n'*) return 0 ;; esac
    checked_writers+="$path"$'\n'
    read -r owner group mode < <(stat "${stat_format[@]}" -- "$path")
    mode=$((8#$mode))
    if [ "$owner" != "$running_user" ] && [ "$owner" != 0 ]; then
        local name
        name="$(id -un "$owner" 2>/dev/null || echo "number $owner")"
        if [ "$running_user" = 0 ]; then
            fail "$path belongs to the user $name, who could change it while install.sh runs as root; nothing changed: run install.sh as $name, without sudo"
        fi
        fail "$path belongs to the user $name, who could change it while install.sh runs; nothing changed: run install.sh as $name"
    fi
    if [ "${2:-}" = record ]; then
        risk="who could make it name files for install.sh to replace or remove"
    else
        risk="who could create or swap names in it while install.sh runs"
    fi
    case "$path" in
        "$host" | "$host"/*) fix="remove that permission (chmod PERMISSION) first" ;;
        *) fix="it lies above TheSkyX's folder, so move TheSkyX's folder into one that only you and root may write to, such as your home folder" ;;
    esac
    [ $((mode & 8#0002)) -eq 0 ] ||
        fail "$path may be written by every user (mode $(printf '%o' "$mode")), $risk; nothing changed: ${fix/PERMISSION/o-w}"
    [ $((mode & 8#0020)) -eq 0 ] && return 0
    # On macOS the administrators, who may become root, write /Applications
    # through its group admin (number 80).
    [ "$system" != Darwin ] || [ "$group" != 80 ] || return 0
    if others="$(group_members "$group")"; then
        others="$(printf '%s\n' "$others" | grep -vxF -e "$running_name" -e root -e '' | sort -u | tr '\n' ' ')" || true
        [ -n "$others" ] || return 0
        fail "$path may be written by its group, which holds other users (${others% }), $risk; nothing changed: ${fix/PERMISSION/g-w}"
    fi
    fail "$path may be written by its group, whose members cannot be listed here; nothing changed: ${fix/PERMISSION/g-w}"
}

# Checks the writers of folder $1 (relative to the host) as far as it exists,
# and of every folder above it up to the root.
check_folder_writers() {
    local level="$1"
    check_folder "$level"
    while [ ! -e "$host/$level" ]; do level="${level%/*}"; done
    while :; do
        case "$walked_levels" in *$'\n'"$level"$'\n'*) break ;; esac
        walked_levels+="$level"$'\n'
        set_physical "$host/$level"
        while :; do
            check_writers "${physical:-/}"
            [ -n "$physical" ] || break
            physical="${physical%/*}"
        done
        case "$level" in
            */*) level="${level%/*}" ;;
            *) break ;;
        esac
    done
}

# Folders an install may create to reach folder $1: each missing level
# between the host's Common folder (or the bundle's Contents) and $1.
creatable_levels() {
    local level="$1"
    while [ "$level" != "$common_dir" ] && [[ "$common_dir" != "$level"/* ]]; do
        printf '%s\n' "$level"
        level="${level%/*}"
    done
}

if [ "$system" = Linux ]; then
    if $uninstall; then
        # The folder holding the record of an earlier install.
        plugin_dir=""
        for folder in "${linux_plugin_folders[@]}"; do
            [ -e "$host/$common_dir/$folder/MountPlugIns/$manifest_name" ] || [ -L "$host/$common_dir/$folder/MountPlugIns/$manifest_name" ] || continue
            [ -z "$plugin_dir" ] || fail "installed into several plug-in folders of $host; remove them by hand"
            plugin_dir="$common_dir/$folder/MountPlugIns"
        done
    else
        [ -f "$library" ] || fail "$library not found: $missing_library_hint"
        set_elf_machine "$library" library
        library_machine="$elf_machine"
        host_machine="$machine"
        if [ -z "$host_machine" ] && [ -f "$host/TheSkyX" ]; then
            set_elf_machine "$host/TheSkyX" program
            host_machine="$elf_machine"
        fi
        if [ -z "$host_machine" ]; then
            echo "install.sh: TheSkyX's program $host/TheSkyX not found, so its machine is not checked; installing for $library_machine, the library's (give --machine to check)" >&2
        elif [ "$host_machine" != "$library_machine" ]; then
            fail "$library is built for $library_machine, but TheSkyX at $host runs on $host_machine; nothing changed: install the plug-in built for $host_machine"
        fi
        plugin_dir="$common_dir/$(plugin_folder_of "$library_machine")/MountPlugIns"
    fi
fi

# Folders this run works in: where it writes, removes, and looks for what an
# interrupted run left. An uninstall without a record looks in every plug-in
# folder an install could have used.
if [ -n "${plugin_dir:-}" ]; then
    plugin_dirs=("$plugin_dir")
else
    plugin_dirs=()
    for folder in "${linux_plugin_folders[@]}"; do plugin_dirs+=("$common_dir/$folder/MountPlugIns"); done
fi
work_folders=()
for folder in "${plugin_dirs[@]}" "$list_dir"; do
    while IFS= read -r level; do
        work_folders+=("$level" "${level%/*}")
    done < <(creatable_levels "$folder")
done

for folder in "${work_folders[@]}"; do
    check_folder_writers "$folder"
done
if [ -n "${plugin_dir:-}" ] && [ ! -L "$host/$plugin_dir/$manifest_name" ] && [ -f "$host/$plugin_dir/$manifest_name" ]; then
    check_writers "$host/$plugin_dir/$manifest_name" record
fi

# Temporary files and folders are named .VORK.XXXXXX; the lock shows that no
# other run is using them.
leftovers=()
for folder in "${work_folders[@]}"; do
    for entry in "$host/$folder"/.VORK.??????; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        is_leftover=true
        for known in "${leftovers[@]+"${leftovers[@]}"}"; do [ "$known" != "$entry" ] || is_leftover=false; done
        ! $is_leftover || leftovers+=("$entry")
    done
done

# Prints what is done, or with --dry-run what would be.
report() {
    if $dry_run; then echo "would $1"; else echo "$2"; fi
}

# Removes a temporary folder: the records and temporary files in it, then its
# folders while empty. Anything else stays, and is named.
remove_leftover_folder() {
    find "$1" -depth -type f \( -name "$manifest_name" -o -name '.VORK.??????' \) -exec rm -f -- {} +
    find "$1" -depth -type d -exec rmdir -- {} + 2>/dev/null || true
    [ ! -e "$1" ] || echo "install.sh: kept $1: it holds files the installer did not make" >&2
}

for entry in "${leftovers[@]+"${leftovers[@]}"}"; do
    report "remove $entry, left by an interrupted run" "removing $entry, left by an interrupted run"
    $dry_run && continue
    if [ -d "$entry" ] && [ ! -L "$entry" ]; then
        remove_leftover_folder "$entry"
    else
        rm -f -- "$entry"
    fi
done

if $uninstall && [ -z "${plugin_dir:-}" ]; then
    [ "${#leftovers[@]}" -eq 0 ] || exit 0
    fail "nothing to uninstall: no $manifest_name in the plug-in folders of $host"
fi
manifest="$plugin_dir/$manifest_name"

# The only names a record may hold: the three files and the folders between
# Resources/Common (or the bundle's Contents) and theirs.
installed_files=("$plugin_dir/$library_name" "$plugin_dir/VORK.ui" "$list_dir/mountlist VORK.txt")
created_folders=()
for folder in "$plugin_dir" "$list_dir"; do
    while IFS= read -r level; do created_folders+=("$level"); done < <(creatable_levels "$folder")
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

# Record lines: "file <sha256> <path>" for a copied file, "dir - <path>" for a
# folder the install created; paths are relative to the host folder. A file
# may be named twice, with its earlier and its new checksum, while an install
# is under way. A line naming anything else is refused: what it names is
# removed.
recorded_lines=()
if [ -e "$host/$manifest" ]; then
    [ -r "$host/$manifest" ] || fail "cannot read $host/$manifest; nothing changed"
    while IFS= read -r line || [ -n "$line" ]; do
        kind="${line%% *}"
        rest="${line#* }"
        sum="${rest%% *}"
        path="${rest#* }"
        if [ "$line" != "$kind $sum $path" ] || ! valid_entry "$kind" "$sum" "$path"; then
            fail "$host/$manifest: the line $(printf '%q' "$line") names no file or folder this installer installs into $host; nothing changed (remove the line, or the file, by hand)"
        fi
        is_one_of "$line" "${recorded_lines[@]+"${recorded_lines[@]}"}" || recorded_lines+=("$line")
    done <"$host/$manifest"
fi

# True when file $1 holds what the record says was installed there.
holds_recorded() {
    local sum line
    sum="$(checksum "$host/$1")"
    for line in "${recorded_lines[@]+"${recorded_lines[@]}"}"; do
        [ "$line" != "file $sum $1" ] || return 0
    done
    return 1
}

is_recorded() {
    local line
    for line in "${recorded_lines[@]+"${recorded_lines[@]}"}"; do
        [ "${line#file * }" != "$1" ] || return 0
    done
    return 1
}

# The changes. Each checks its folder and its target once more right before it
# is made.

# The temporary file or folder being written, removed when the run stops early.
temporary=""
trap '[ -z "$temporary" ] || rm -rf -- "$temporary"' EXIT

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
    cat >&3 || fail "cannot write $host/$target (is the disk full?)"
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

# Creates folder $1 with the record (lines $2...) already in it: built under a
# temporary name and renamed into place, so that no folder an install creates
# exists unrecorded. $1 is the outermost missing level of the record's folder.
make_folder_with_record() {
    local top="$1"
    shift
    report "create $host/$plugin_dir with the record of the files to install" "creating $host/$plugin_dir with the record of the files to install"
    $dry_run && return
    local parent="${top%/*}" below="${plugin_dir#"$top"}"
    check_folder "$parent"
    temporary="$(mktemp -d -- "$host/$parent/.VORK.XXXXXX")" || fail "cannot create a folder in $host/$parent"
    chmod -- 755 "$temporary"
    local staged="$parent/${temporary##*/}" folder="$temporary"
    [ -z "$below" ] || mkdir -p -- "$host/$staged$below"
    put_file 644 "$staged$below/$manifest_name" <<<"$(printf '%s\n' "$@")"
    temporary="$folder"
    check_folder "$parent"
    [ ! -e "$host/$top" ] && [ ! -L "$host/$top" ] || fail "$host/$top appeared while installing; nothing installed"
    mv -- "$host/$staged" "$host/$top"
    temporary=""
}

# True when the folder was removed, because it was empty or gone already.
remove_folder() {
    if $dry_run; then
        echo "would remove the folder $host/$1 if empty"
        return 0
    fi
    check_folder "${1%/*}"
    [ ! -L "$host/$1" ] || return 1
    [ -e "$host/$1" ] || return 0
    rmdir -- "$host/$1" 2>/dev/null || return 1
    echo "removing the folder $host/$1"
}

write_manifest() {
    report "record $1 in $host/$manifest" "recording $1 in $host/$manifest"
    shift
    put_file 644 "$manifest" <<<"$(printf '%s\n' "$@")"
}

# True when folder $1 is the record's folder or one above it.
leads_to_record() {
    [ "$plugin_dir" = "$1" ] || [[ "$plugin_dir" == "$1"/* ]]
}

# The recorded folders, innermost first, apart from those holding the record.
recorded_folders_outside_record() {
    local index line
    for ((index = ${#recorded_lines[@]} - 1; index >= 0; index--)); do
        line="${recorded_lines[index]}"
        [ "${line%% *}" = dir ] || continue
        leads_to_record "${line#dir - }" || printf '%s\n' "${line#dir - }"
    done
}

# The outermost recorded folder that holds the record, if any.
outermost_record_folder() {
    local line
    for line in "${recorded_lines[@]+"${recorded_lines[@]}"}"; do
        [ "${line%% *}" = dir ] || continue
        if leads_to_record "${line#dir - }"; then
            printf '%s\n' "${line#dir - }"
            return 0
        fi
    done
    return 1
}

# True when folder $1 holds nothing but the folders down to the record's and the record.
holds_only_record() {
    local level="$1"
    while [ "$level" != "$plugin_dir" ]; do
        local next="${plugin_dir#"$level"/}"
        next="$level/${next%%/*}"
        [ "$(find "$host/$level" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ] && [ -d "$host/$next" ] && [ ! -L "$host/$next" ] || return 1
        level="$next"
    done
    [ "$(find "$host/$level" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ] && [ -f "$host/$manifest" ]
}

if $uninstall; then
    [ "${#recorded_lines[@]}" -gt 0 ] || fail "nothing to uninstall: $host/$manifest not found or empty"
    for line in "${recorded_lines[@]}"; do
        [ "${line%% *}" = dir ] || check_file "${line#file * }"
    done
    kept_lines=()
    for target in "${installed_files[@]}"; do
        is_recorded "$target" || continue
        if [ ! -e "$host/$target" ]; then
            echo "already gone: $host/$target"
        elif holds_recorded "$target"; then
            remove_file "$target"
        else
            echo "kept (changed since it was installed): $host/$target" >&2
            for line in "${recorded_lines[@]}"; do
                [ "${line#file * }" != "$target" ] || kept_lines+=("$line")
            done
        fi
    done
    # A kept file stays recorded, with the folders that still hold it.
    while IFS= read -r path; do
        remove_folder "$path" || kept_lines+=("dir - $path")
    done < <(recorded_folders_outside_record)
    if [ "${#kept_lines[@]}" -gt 0 ]; then
        for line in "${recorded_lines[@]}"; do
            [ "${line%% *}" = dir ] || continue
            if leads_to_record "${line#dir - }"; then kept_lines+=("$line"); fi
        done
        write_manifest "the kept files" "${kept_lines[@]}"
        exit 1
    fi
    # The record goes last, with the folders made for it at once: renamed
    # into a temporary folder that a rerun removes if this one stops.
    if top="$(outermost_record_folder)" && [ -d "$host/$top" ] && holds_only_record "$top"; then
        report "remove $host/$top with the record in it" "removing $host/$top with the record in it"
        $dry_run && exit 0
        check_folder "${top%/*}"
        temporary="$(mktemp -d -- "$host/${top%/*}/.VORK.XXXXXX")" || fail "cannot create a folder in $host/${top%/*}"
        mv -- "$host/$top" "$temporary/"
        remove_leftover_folder "$temporary"
        temporary=""
    else
        remove_file "$manifest"
        while IFS= read -r path; do
            remove_folder "$path" || true
        done < <(printf '%s\n' "${recorded_lines[@]}" | sed -n 's/^dir - //p' | sort -r)
    fi
    exit 0
fi

[ -f "$library" ] || fail "$library not found: $missing_library_hint"
[ -f "$dialog" ] || fail "$dialog not found"
[ -f "$list" ] || fail "$list not found"
library_sum="$(checksum "$library")"
dialog_sum="$(checksum "$dialog")"
list_sum="$(checksum "$list")"
new_files=("file $library_sum $plugin_dir/$library_name" "file $dialog_sum $plugin_dir/VORK.ui" "file $list_sum $list_dir/mountlist VORK.txt")

# Refuse before changing anything: a file this installer did not put there
# (or that changed since) is never overwritten. A file that already holds what
# is being installed is the installer's own, as a run that stopped before its
# record may leave it.
for line in "${new_files[@]}"; do
    target="${line#file * }"
    check_file "$target"
    [ -e "$host/$target" ] || continue
    [ "file $(checksum "$host/$target") $target" != "$line" ] || continue
    holds_recorded "$target" && continue
    is_recorded "$target" && fail "$host/$target changed since it was installed; move it away first"
    fail "$host/$target exists and was not installed by this installer; move it away first"
done
for folder in "$plugin_dir" "$list_dir"; do
    existing="$host/$folder"
    while [ ! -d "$existing" ]; do existing="${existing%/*}"; done
    [ -w "$existing" ] || fail "cannot write to $existing (run as a user who may, or give another --prefix)"
done

# Folders to create, outermost first; those an earlier install created stay
# recorded.
folder_lines=()
for line in "${recorded_lines[@]+"${recorded_lines[@]}"}"; do
    [ "${line%% *}" != dir ] || folder_lines+=("$line")
done
missing_folders=()
for folder in "$plugin_dir" "$list_dir"; do
    missing=()
    while IFS= read -r level; do
        [ -d "$host/$level" ] || missing=("$level" "${missing[@]+"${missing[@]}"}")
    done < <(creatable_levels "$folder")
    missing_folders+=("${missing[@]+"${missing[@]}"}")
done
for level in "${missing_folders[@]+"${missing_folders[@]}"}"; do
    is_one_of "dir - $level" "${folder_lines[@]+"${folder_lines[@]}"}" || folder_lines+=("dir - $level")
done

# The record names what is about to be installed before anything is moved,
# with what it holds now, so that a run stopped at any point leaves files a
# rerun or an uninstall knows.
intended_lines=("${folder_lines[@]+"${folder_lines[@]}"}")
for line in "${recorded_lines[@]+"${recorded_lines[@]}"}" "${new_files[@]}"; do
    [ "${line%% *}" = dir ] || is_one_of "$line" "${intended_lines[@]}" || intended_lines+=("$line")
done
record_created=false
for level in "${missing_folders[@]+"${missing_folders[@]}"}"; do
    if leads_to_record "$level"; then
        if ! $record_created; then
            make_folder_with_record "$level" "${intended_lines[@]}"
            record_created=true
        fi
    fi
done
$record_created || write_manifest "the files to install" "${intended_lines[@]}"
for level in "${missing_folders[@]+"${missing_folders[@]}"}"; do
    leads_to_record "$level" || make_folder "$level"
done

copy() {
    local mode="$1" source="$2" target="$3"
    report "install $host/$target" "installing $host/$target"
    put_file "$mode" "$target" <"$source"
}
copy 755 "$library" "$plugin_dir/$library_name"
copy 644 "$dialog" "$plugin_dir/VORK.ui"
copy 644 "$list" "$list_dir/mountlist VORK.txt"
write_manifest "the installed files" "${folder_lines[@]+"${folder_lines[@]}"}" "${new_files[@]}"
report "install VORK ${version:-(version unknown)} into $host" \
    "installed VORK ${version:-(version unknown)} into $host; restart TheSkyX, then choose the mount under \"Brenholt Instruments\""
