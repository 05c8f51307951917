# shellcheck shell=bash
# Shared by the installer's tests: a scratch folder, fake TheSkyX folders,
# tree snapshots and installer runs. Sourced after setting installer,
# plugin_build_dir and linux_plugins.

# True when no one but the user and root may write to the folder or to any
# folder above it: the installer refuses a TheSkyX folder below any other, as /tmp.
only_ours_from_the_root() {
    local folder="$1" owner mode
    while :; do
        read -r owner mode < <(stat -c '%u %a' -- "$folder") || return 1
        [ "$owner" -eq 0 ] || [ "$owner" -eq "$(id -u)" ] || return 1
        (((8#$mode & 8#022) == 0)) || return 1
        [ "$folder" = / ] && return 0
        folder="$(dirname -- "$folder")"
    done
}

# The scratch folder lies in the current folder (ctest runs in the build's), or,
# where a folder above that one is open to others, in the user's home.
scratch_base="$(pwd -P)"
if ! only_ours_from_the_root "$scratch_base"; then
    scratch_base="$(cd -- "$HOME" && pwd -P)"
    only_ours_from_the_root "$scratch_base" || {
        echo "FAIL: neither $(pwd -P) nor $scratch_base lies in folders only the user and root may write to:" \
            "the installer would refuse a TheSkyX folder there" >&2
        exit 1
    }
fi
work="$(mktemp -d "$scratch_base/install-test.XXXXXX")"
# The tests' own folders let no one else write, whatever the caller's umask.
umask 022
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file, folder and link under a tree, files with their checksum, to compare trees.
snapshot() {
    (cd "$1" && find . -print0 | sort -z | while IFS= read -r -d '' entry; do
        if [ -L "$entry" ]; then
            printf 'link %s -> %s\n' "$entry" "$(readlink "$entry")"
        elif [ -f "$entry" ]; then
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

# The start of an ELF file: class (1: 32-bit, 2: 64-bit), machine number.
fake_elf() {
    local file="$1" class="$2" machine="$3"
    mkdir -p "$(dirname "$file")"
    printf "\\177ELF\\$(printf '%03o' "$class")\\001\\001%11s\\$(printf '%03o' "$machine")\\000" "" >"$file"
}

# Arguments of env(1) for the installer's runs, e.g. (-u HOME).
installer_env=()

# run_installer <expected status> <output file> <options...>
run_installer() {
    local expected="$1" output="$2"
    shift 2
    env "${installer_env[@]+"${installer_env[@]}"}" "$installer" "$@" >"$output" 2>&1
    local status=$?
    if [ "$status" -ne "$expected" ]; then
        fail "install.sh $* gave status $status, not $expected:"
        cat "$output" >&2
    fi
}

expect_output() {
    grep -qF -- "$2" "$1" || fail "no \"$2\" in the output: $(cat "$1")"
}
