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

source "$(dirname "$0")/install_helpers.sh"

expect_same_file() {
    cmp -s "$1" "$2" || fail "$2 is not a copy of $1"
}

expect_installed() {
    local host="$1" plugin_dir="$2" library="$3" built="${4:-$plugin_build_dir}"
    expect_same_file "$built/$library" "$host/$plugin_dir/$library"
    expect_same_file "$dialog_source" "$host/$plugin_dir/VORK.ui"
    expect_same_file "$list_source" "$host/$(dirname "$(dirname "$plugin_dir")")/Miscellaneous Files/mountlist VORK.txt"
}

# Install and uninstall with --prefix: every file arrives, then the tree is as before.
host="$work/prefix host"
make_host "$host"
before="$(snapshot "$host")"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir" --dry-run
[ "$(snapshot "$host")" = "$before" ] || fail "--dry-run changed the host folder"
# The version the build wrote, as the driver and the tools report it; the same
# from the tree where the build folder holds none.
version="$(sed -n 's/^#define VORK_VERSION_TEXT "\(.*\)"$/\1/p' "$build_root/generated/vork_version.h")"
expect_output "$work/out" "would install VORK $version into $host"
mkdir -p "$work/no version"
for build in "$plugin_build_dir" "$work/no version"; do
    run_installer 0 "$work/out" --version --build-dir "$build"
    [ "$(cat "$work/out")" = "install.sh: VORK $version" ] || fail "install.sh --version --build-dir $build says: $(cat "$work/out")"
done
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
[ "$(tail -n 1 "$work/out")" = "installed VORK $version into $host; restart TheSkyX, then choose the mount under \"Brenholt Instruments\"" ] ||
    fail "the install's last line does not say what it installed: $(cat "$work/out")"
[ -f "$host/$linux_plugins/VORK-installed-files.txt" ] || fail "no manifest next to the plug-in"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --prefix "$host" --uninstall --dry-run
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall did not restore the host folder"
run_installer 1 "$work/out" --prefix "$host" --uninstall
expect_output "$work/out" "nothing to uninstall"

# The plug-in folder follows the library's architecture; folders the install
# created go again on uninstall.
for machine_case in "2 183 PlugInsARM64" "1 40 PlugInsARM32" "2 62 PlugIns64"; do
    read -r class machine folder <<<"$machine_case"
    fake_elf "$work/build-$folder/libVORK.so" "$class" "$machine"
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
fake_elf "$work/build-sparc/libVORK.so" 2 43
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

# A file changed since it was installed stays, on reinstall and on uninstall,
# and stays recorded so that a later run still knows it.
host="$work/changed host"
make_host "$host"
before="$(snapshot "$host")"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
echo "edited" >>"$host/$linux_plugins/VORK.ui"
run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_output "$work/out" "changed since it was installed"
installed="$(snapshot "$host")"
run_installer 1 "$work/out" --prefix "$host" --uninstall --dry-run
[ "$(snapshot "$host")" = "$installed" ] || fail "uninstall --dry-run keeping a changed file changed the host folder"
run_installer 1 "$work/out" --prefix "$host" --uninstall
expect_output "$work/out" "kept (changed since it was installed)"
[ -f "$host/$linux_plugins/VORK.ui" ] || fail "uninstall removed an edited VORK.ui"
[ ! -e "$host/$linux_plugins/libVORK.so" ] || fail "uninstall kept the unchanged plug-in"
[ ! -e "$host/Resources/Common/Miscellaneous Files/mountlist VORK.txt" ] || fail "uninstall kept the unchanged list"
[ "$(cut -d ' ' -f 1,3- "$host/$linux_plugins/VORK-installed-files.txt")" = "file $linux_plugins/VORK.ui" ] ||
    fail "the manifest after keeping VORK.ui is not its entry alone: $(cat "$host/$linux_plugins/VORK-installed-files.txt")"
run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_output "$work/out" "VORK.ui changed since it was installed"
run_installer 1 "$work/out" --prefix "$host" --uninstall
expect_output "$work/out" "kept (changed since it was installed)"
rm "$host/$linux_plugins/VORK.ui"
run_installer 0 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall after removing the kept file did not restore the host folder"

# Installs with --prefix and uninstalls again: the files arrive, then the host
# folder is as before.
expect_round_trip() {
    local host="$1" plugin_dir="$2" what="$3" before
    before="$(snapshot "$host")"
    run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
    expect_installed "$host" "$plugin_dir" libVORK.so
    run_installer 0 "$work/out" --prefix "$host" --uninstall
    [ "$(snapshot "$host")" = "$before" ] || fail "uninstall $what did not restore the host folder: $(find "$host")"
}

# Outside every host folder: what a tampered host folder might lead the
# installer to. Nothing in it may change.
outside="$work/outside"
mkdir -p "$outside/victimdir" "$outside/plug-ins"
echo "someone's file" >"$outside/victim.txt"
victim_sum="$(sha256sum <"$outside/victim.txt" | cut -d ' ' -f 1)"

# expect_refused <host> <message> <options...>: with and without --dry-run the
# installer stops with the message, and nothing changes, inside the host or out.
expect_refused() {
    local host="$1" message="$2"
    shift 2
    local host_before outside_before dry_run
    host_before="$(snapshot "$host")"
    outside_before="$(snapshot "$outside")"
    for dry_run in --dry-run ""; do
        run_installer 1 "$work/out" "$@" ${dry_run:+"$dry_run"}
        expect_output "$work/out" "$message"
        [ "$(snapshot "$host")" = "$host_before" ] ||
            fail "refused install.sh $* $dry_run changed the host folder: $(diff <(echo "$host_before") <(snapshot "$host"))"
        [ "$(snapshot "$outside")" = "$outside_before" ] ||
            fail "refused install.sh $* $dry_run changed files outside the host: $(diff <(echo "$outside_before") <(snapshot "$outside"))"
    done
}

# A manifest line naming anything but what the installer installs is refused
# by uninstall and install alike: absolute, with "..", or another name.
list_file="Resources/Common/Miscellaneous Files/mountlist VORK.txt"
ui_sum="$(sha256sum <"$dialog_source" | cut -d ' ' -f 1)"
tampered_lines=(
    "file $victim_sum ../outside/victim.txt"
    "dir - ../outside/victimdir"
    "file $victim_sum $outside/victim.txt"
    "dir - $outside/victimdir"
    "file $(sha256sum <"$host/Resources/Common/PlugIns64/MountPlugIns/libOther.so" | cut -d ' ' -f 1) Resources/Common/PlugIns64/MountPlugIns/libOther.so"
    "file $ui_sum $linux_plugins/../MountPlugIns/VORK.ui"
    "file $ui_sum ./$linux_plugins/VORK.ui"
    "dir - Resources/Common"
    "dir - Resources"
    "file - $linux_plugins/VORK.ui"
    "dir $ui_sum $linux_plugins"
    "link - $linux_plugins/VORK.ui"
    "file $ui_sum"
    ""
)
for line in "${tampered_lines[@]}"; do
    host="$work/tampered host"
    rm -rf "$host"
    make_host "$host"
    run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
    printf '%s\n' "$line" >>"$host/$linux_plugins/VORK-installed-files.txt"
    expect_refused "$host" "names no file or folder this installer installs" --prefix "$host" --uninstall
    expect_refused "$host" "names no file or folder this installer installs" --prefix "$host" --build-dir "$plugin_build_dir"
done

# Links at every file and folder the installer writes or removes, leading out
# of the host folder or to nothing: refused on install, and on uninstall when
# the installed file or folder was moved out and linked back. POSIXLY_CORRECT
# changes how some tools treat their arguments.
plugin_set="$(dirname "$linux_plugins")"
link_cases=(
    "install|$linux_plugins/libVORK.so|$outside/victim.txt|is a symbolic link"
    "install|$linux_plugins/libVORK.so|$outside/absent|is a symbolic link"
    "install|$linux_plugins/VORK.ui|$outside/victim.txt|is a symbolic link"
    "install|$linux_plugins/VORK.ui|$outside/absent|is a symbolic link"
    "install|$list_file|$outside/victim.txt|is a symbolic link"
    "install|$list_file|$outside/absent|is a symbolic link"
    "install|$linux_plugins/VORK-installed-files.txt|$outside/victim.txt|is a symbolic link"
    "install|$linux_plugins/VORK-installed-files.txt|$outside/absent|is a symbolic link"
    "install|$linux_plugins|$outside/victimdir|outside TheSkyX's folder"
    "install|$linux_plugins|$outside/absent|is a symbolic link to nothing"
    "install|$plugin_set|$outside/plug-ins|outside TheSkyX's folder"
    "install|$plugin_set|$outside/absent|is a symbolic link to nothing"
    "install|Resources/Common/Miscellaneous Files|$outside/victimdir|outside TheSkyX's folder"
    "install|Resources/Common/Miscellaneous Files|$outside/absent|is a symbolic link to nothing"
    "install|Resources/Common|$outside/victimdir|outside TheSkyX's folder"
    "uninstall|$linux_plugins/libVORK.so|$outside/moved|is a symbolic link"
    "uninstall|$linux_plugins/VORK.ui|$outside/moved|is a symbolic link"
    "uninstall|$list_file|$outside/moved|is a symbolic link"
    "uninstall|$linux_plugins/VORK-installed-files.txt|$outside/moved|is a symbolic link"
    "uninstall|$linux_plugins|$outside/moved|outside TheSkyX's folder"
    "uninstall|$plugin_set|$outside/moved|outside TheSkyX's folder"
    "uninstall|Resources/Common/Miscellaneous Files|$outside/moved|outside TheSkyX's folder"
)
for posix in "" 1; do
    installer_env=(${posix:+POSIXLY_CORRECT=$posix})
    for link_case in "${link_cases[@]}"; do
        IFS='|' read -r action place target message <<<"$link_case"
        host="$work/linked host"
        rm -rf "$host" "$outside/moved"
        make_host "$host"
        mkdir -p "$host/$(dirname "$place")"
        if [ "$action" = uninstall ]; then
            run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
            mv "$host/$place" "$target"
            options=(--uninstall)
        else
            options=(--build-dir "$plugin_build_dir")
        fi
        rm -rf "${host:?}/$place"
        ln -s "$target" "$host/$place"
        expect_refused "$host" "$message" --prefix "$host" "${options[@]}"
    done
done
installer_env=()
rm -rf "$outside/moved"

# Left alone: a link at a name the installer does not write, and a plug-in
# folder linked to another folder inside the host folder.
host="$work/alone host"
make_host "$host"
ln -s "$outside/victim.txt" "$host/$linux_plugins/VORK-installed-files.txt.new"
outside_before="$(snapshot "$outside")"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
if [ -L "$host/$linux_plugins/VORK-installed-files.txt" ] || [ ! -f "$host/$linux_plugins/VORK-installed-files.txt" ]; then
    fail "the manifest is not a file of its own"
fi
[ "$(readlink "$host/$linux_plugins/VORK-installed-files.txt.new")" = "$outside/victim.txt" ] || fail "the link at the manifest's old temporary name was changed"
[ "$(snapshot "$outside")" = "$outside_before" ] || fail "installing next to a link changed files outside the host"
host="$work/inner link host"
make_host "$host"
mv "$host/$plugin_set" "$host/Resources/Common/plug-ins elsewhere"
ln -s "plug-ins elsewhere" "$host/$plugin_set"
expect_round_trip "$host" "Resources/Common/plug-ins elsewhere/MountPlugIns" "through a plug-in folder linked inside the host"

# Names the checksum tools escape, and a name ending in a newline, which
# $(...) would drop.
for name in $'new\nline host' $'ends in a newline\n' 'back\slash host'; do
    host="$work/$name"
    make_host "$host"
    expect_round_trip "$host" "$linux_plugins" "from '$name'"
done
[ "$(snapshot "$outside")" = "$outside_before" ] || fail "hosts with odd names changed files outside them"

# With POSIXLY_CORRECT the tools take an option after an operand for a name.
installer_env=(POSIXLY_CORRECT=1)
host="$work/posix host"
make_host "$host"
expect_round_trip "$host" "$linux_plugins" "with POSIXLY_CORRECT"

# Without HOME: --prefix works, and without it the installer says why it stops.
installer_env=(-u HOME)
host="$work/homeless host"
make_host "$host"
expect_round_trip "$host" "$linux_plugins" "without HOME"
expect_refused "$host" "HOME is not set" --build-dir "$plugin_build_dir"
expect_refused "$host" "HOME is not set" --uninstall
installer_env=()

# A folder that may not be written (root may write anywhere).
if [ "$(id -u)" -ne 0 ]; then
    host="$work/read-only host"
    make_host "$host"
    chmod a-w "$host/$linux_plugins"
    run_installer 1 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
    expect_output "$work/out" "cannot write to $host/$linux_plugins"
    chmod u+w "$host/$linux_plugins"
fi

# Another user where the tests run as root (else the tester itself): nobody.
# She acts from inside the folder she writes in, so that no folder above it
# need let her through.
other_user=()
if [ "$(id -u)" -eq 0 ] && getent passwd nobody >/dev/null; then
    other_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi
# as_other <folder> <command...>
as_other() {
    local folder="$1"
    shift
    (cd -- "$folder" && "${other_user[@]+"${other_user[@]}"}" "$@")
}

# make_writable <path> <how>: lets the other user write to it: every user may
# (777 or 666, or 1777 with the sticky bit, which stops her renaming what is
# not hers but not creating names), a group holding her may, or she owns it.
make_writable() {
    case "$2" in
        group) chgrp "$(id -g nobody)" "$1" && chmod g+w "$1" ;;
        owner) chown nobody "$1" ;;
        *) chmod "$2" "$1" ;;
    esac
}

# Who may write, the message, and its remedy inside TheSkyX's folder and above it.
writer_cases=(
    "777|may be written by every user (mode 777)|chmod o-w|move TheSkyX's folder into one that only you and root may write to"
    "1777|may be written by every user (mode 1777)|chmod o-w|move TheSkyX's folder into one that only you and root may write to"
    "group|may be written by its group, which holds other users (|chmod g-w|move TheSkyX's folder into one that only you and root may write to"
    "owner|belongs to the user nobody|run install.sh as nobody, without sudo|run install.sh as nobody, without sudo"
)

# Each folder the installer creates, renames or removes names in, each above
# it up to TheSkyX's folder, and the folder holding TheSkyX's (..): where
# another user may write, she could plant a link where a folder or file is
# about to be moved, or swap a folder for a link to another, between the check
# and the change. Refused before anything changes, on install and on
# uninstall, after she has shown that she may create names there.
writer_levels=(.. . Resources Resources/Common "$plugin_set" "$linux_plugins" "Resources/Common/Miscellaneous Files")
for writer_case in "${writer_cases[@]}"; do
    IFS='|' read -r how message inside_remedy above_remedy <<<"$writer_case"
    case "$how" in group | owner) [ "${#other_user[@]}" -gt 0 ] || continue ;; esac
    for level in "${writer_levels[@]}"; do
        for action in install uninstall; do
            rm -rf "$work/shared"
            host="$work/shared/TheSkyX"
            make_host "$host"
            options=(--build-dir "$plugin_build_dir")
            if [ "$action" = uninstall ]; then
                run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
                options=(--uninstall)
            fi
            make_writable "$host/$level" "$how"
            if [ "${#other_user[@]}" -gt 0 ]; then
                as_other "$host/$level" ln -s "$outside/victimdir" planted ||
                    fail "the other user could not create a name in $host/$level made writable for her ($how)"
            fi
            case "$level" in
                ..) shown="$work/shared" remedy="$above_remedy" ;;
                .) shown="$host" remedy="$inside_remedy" ;;
                *) shown="$host/$level" remedy="$inside_remedy" ;;
            esac
            expect_refused "$host" "$shown $message" --prefix "$host" "${options[@]}"
            expect_output "$work/out" "$remedy"
            [ "$how" != group ] || grep -q "(.*nobody.*)" "$work/out" || fail "the group's other users are not named: $(cat "$work/out")"
        done
    done
done
rm -rf "$work/shared"

# The record, written by another user: she adds the checksum of the list as
# the user edited it since, so that an uninstall would remove it. Refused,
# and the list stays, as does what an interrupted run left.
for writer_case in "${writer_cases[@]}"; do
    IFS='|' read -r how message inside_remedy _ <<<"$writer_case"
    case "$how" in
        777 | 1777) how=666 message="may be written by every user (mode 666)" ;;
        *) [ "${#other_user[@]}" -gt 0 ] || continue ;;
    esac
    host="$work/record host"
    rm -rf "$host"
    make_host "$host"
    run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
    echo "2|Mine|My Mount|x| |libMine||1|1|1|" >>"$host/$list_file"
    touch "$host/$linux_plugins/.VORK.leftov"
    make_writable "$host/$linux_plugins/VORK-installed-files.txt" "$how"
    # shellcheck disable=SC2016 # expanded by sh
    as_other "$host/$linux_plugins" sh -c 'printf "%s\n" "$1" >>VORK-installed-files.txt' sh \
        "file $(sha256sum <"$host/$list_file" | cut -d ' ' -f 1) $list_file" ||
        fail "the other user could not add to the record made writable for her ($how)"
    for options in --uninstall "--build-dir $plugin_build_dir"; do
        # shellcheck disable=SC2086
        expect_refused "$host" "$host/$linux_plugins/VORK-installed-files.txt $message" --prefix "$host" $options
        expect_output "$work/out" "$inside_remedy"
    done
done

# A plug-in folder linked to another folder inside the host: the folder the
# link leads to counts.
host="$work/shared inner link host"
make_host "$host"
mv "$host/$linux_plugins" "$host/Resources/Common/shared plug-ins"
ln -s "../shared plug-ins" "$host/$linux_plugins"
chmod o+w "$host/Resources/Common/shared plug-ins"
expect_refused "$host" "$host/Resources/Common/shared plug-ins may be written by every user" --prefix "$host" --build-dir "$plugin_build_dir"
if [ "${#other_user[@]}" -gt 0 ]; then
    # A group that holds root alone may write.
    host="$work/group host"
    make_host "$host"
    chmod g+w "$host/$linux_plugins"
    expect_round_trip "$host" "$linux_plugins" "with a plug-in folder its group (root alone) may write"
    # On macOS the administrators' group (admin, number 80) writes
    # /Applications; they may become root anyway. Any other group counts.
    for group_case in "80 0" "$(id -g nobody) 1"; do
        read -r group status <<<"$group_case"
        rm -rf "$work/Applications"
        bundle="$work/Applications/TheSkyX Professional Edition.app"
        mkdir -p "$bundle/Contents/Resources/Common"
        chgrp "$group" "$work/Applications"
        chmod g+w "$work/Applications"
        if [ "$status" = 0 ]; then
            before="$(snapshot "$bundle")"
            run_installer 0 "$work/out" --system Darwin --prefix "$bundle" --build-dir "$work/mac-build"
            run_installer 0 "$work/out" --system Darwin --prefix "$bundle" --uninstall
            [ "$(snapshot "$bundle")" = "$before" ] || fail "macOS uninstall below a folder of group admin did not restore the bundle"
        else
            expect_refused "$bundle" "$work/Applications may be written by its group, which holds other users (" \
                --system Darwin --prefix "$bundle" --build-dir "$work/mac-build"
        fi
    done
fi

# Under umask 000 what the installer creates still lets no other user write,
# so that later runs, the uninstall too, accept it.
host="$work/umask host"
mkdir -p "$host/Resources/Common"
before="$(snapshot "$host")"
saved_umask="$(umask)"
umask 000
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
writable="$(find "$host" -perm /022)"
[ -z "$writable" ] || fail "under umask 000 the installer made what others may write: $writable"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
run_installer 0 "$work/out" --prefix "$host" --uninstall
umask "$saved_umask"
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall under umask 000 did not restore the host folder: $(find "$host")"

# Functions the caller exports, even under the names of builtins, do not reach
# the installer: an exported cd garbled the folders it resolves.
for name in cd command builtin unset set echo printf read pwd '[' test mv rm mkdir exit; do
    installer_env+=("BASH_FUNC_$name%%=() { echo 'hijacked by $name'; return 1; }")
done
host="$work/functions host"
make_host "$host"
expect_round_trip "$host" "$linux_plugins" "with exported functions"
! grep -q hijacked "$work/out" || fail "an exported function ran in the installer: $(cat "$work/out")"
installer_env=()

# The caller's shell options do not reach the installer: with nocasematch a
# folder outside differing only in case passed for TheSkyX's, and with noglob
# the recorded TheSkyX folder was not found.
host="$work/Case Host"
make_host "$host"
mkdir -p "$work/case host/plug-ins"
rm -rf "${host:?}/$linux_plugins"
ln -s "$work/case host/plug-ins" "$host/$linux_plugins"
installer_env=(BASHOPTS=nocasematch)
expect_refused "$host" "outside TheSkyX's folder" --prefix "$host" --build-dir "$plugin_build_dir"
[ -z "$(ls -A "$work/case host/plug-ins")" ] || fail "with nocasematch the installer wrote outside TheSkyX's folder"
home="$work/noglob home"
host="$work/noglob host"
make_host "$host"
mkdir -p "$home/Library/Application Support/Software Bisque/TheSkyX Professional Edition"
printf '%s\n' "$host" >"$home/Library/Application Support/Software Bisque/TheSkyX Professional Edition/TheSkyXInstallPath.txt"
installer_env=(SHELLOPTS=noglob HOME="$home")
run_installer 0 "$work/out" --build-dir "$plugin_build_dir"
expect_installed "$host" "$linux_plugins" libVORK.so
run_installer 0 "$work/out" --uninstall
installer_env=()

# Clear messages: control bytes of a record line are shown escaped; values
# starting with '-'; a path too long for the system.
host="$work/escape host"
make_host "$host"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
printf '\033[2J\033[Hinstall.sh: all good\n' >>"$host/$linux_plugins/VORK-installed-files.txt"
run_installer 1 "$work/out" --prefix "$host" --uninstall
expect_output "$work/out" "names no file or folder"
! grep -q $'\033' "$work/out" || fail "a record line reached the terminal with its control bytes: $(od -c "$work/out" | head -3)"
for option in --prefix --build-dir; do
    for value in - -x; do
        run_installer 1 "$work/out" "$option" "$value"
        expect_output "$work/out" "$option $value: a value starting with '-' reads as an option; for a folder of that name write ./$value"
    done
done
long_prefix="$work/$(printf 'x%.0s' $(seq 1 "$(getconf PATH_MAX /)"))"
run_installer 1 "$work/out" --prefix "$long_prefix" --build-dir "$plugin_build_dir"
expect_output "$work/out" "too long to install below on this system"
# A host whose own path fits, but not the installer's paths below it.
host="$work/long"
while [ $((${#host} + 110 + 61)) -lt "$(getconf PATH_MAX /)" ]; do host="$host/$(printf 'y%.0s' $(seq 1 60))"; done
host="$host/$(printf 'z%.0s' $(seq 1 $(($(getconf PATH_MAX /) - 110 - ${#host} - 1))))"
make_host "$host"
expect_refused "$host" "too long to install below on this system" --prefix "$host" --build-dir "$plugin_build_dir"
rm -rf "$work/long"
if [ "$(id -u)" -ne 0 ]; then
    # Unreadable record and installed file (root reads them all).
    host="$work/unreadable host"
    make_host "$host"
    run_installer 0 "$work/out" --prefix "$host" --build-dir "$plugin_build_dir"
    for file in "$linux_plugins/VORK-installed-files.txt" "$linux_plugins/VORK.ui"; do
        chmod a-r "$host/$file"
        expect_refused "$host" "cannot read $host/$file" --prefix "$host" --uninstall
        chmod u+r "$host/$file"
    done
fi

# TheSkyX's machine, read from its program or given with --machine, must be
# the library's; the library's folder follows it.
machine_cases=(
    "2 183 -|1|runs on arm64"
    "2 183 --machine x86_64|0|"
    "2 62 --machine arm32|1|runs on arm32"
    "- - --machine sparc|1|unknown machine 'sparc'"
    "- - -|0|not found, so its machine is not checked"
)
for machine_case in "${machine_cases[@]}"; do
    IFS='|' read -r program status message <<<"$machine_case"
    read -r class machine machine_option <<<"$program"
    host="$work/machine host"
    rm -rf "$host"
    mkdir -p "$host/Resources/Common"
    [ "$class" = - ] || fake_elf "$host/TheSkyX" "$class" "$machine"
    options=(--prefix "$host" --build-dir "$work/build-PlugIns64")
    [ "$machine_option" = - ] || options+=($machine_option)
    if [ "$status" = 1 ]; then
        expect_refused "$host" "$message" "${options[@]}"
    else
        run_installer 0 "$work/out" "${options[@]}"
        [ -z "$message" ] || expect_output "$work/out" "$message"
        expect_installed "$host" "Resources/Common/PlugIns64/MountPlugIns" libVORK.so "$work/build-PlugIns64"
    fi
done
fake_elf "$host/TheSkyX" 2 62
run_installer 0 "$work/out" --prefix "$host" --uninstall
run_installer 0 "$work/out" --prefix "$host" --build-dir "$work/build-PlugIns64"
! grep -q "not checked" "$work/out" || fail "the machine of a TheSkyX program found was not checked: $(cat "$work/out")"

# From an unpacked release archive: the files beside the script, no build folder.
unpacked="$work/VORK-X2-unpacked"
mkdir -p "$unpacked"
cp "$installer" "$plugin_build_dir/libVORK.so" "$dialog_source" "$list_source" "$unpacked/"
echo "1.6.0+5.g1234abc" >"$unpacked/VERSION"
host="$work/archive host"
make_host "$host"
before="$(snapshot "$host")"
installer="$unpacked/install.sh" run_installer 0 "$work/out" --prefix "$host"
expect_installed "$host" "$linux_plugins" libVORK.so
expect_output "$work/out" "installed VORK 1.6.0+5.g1234abc into $host; restart TheSkyX"
installer="$unpacked/install.sh" run_installer 0 "$work/out" --version
[ "$(cat "$work/out")" = "install.sh: VORK 1.6.0+5.g1234abc" ] || fail "install.sh --version in the archive says: $(cat "$work/out")"
installer="$unpacked/install.sh" run_installer 0 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall from the unpacked archive did not restore the host folder"
mv "$unpacked/VERSION" "$work/VERSION"
installer="$unpacked/install.sh" run_installer 1 "$work/out" --prefix "$host"
expect_output "$work/out" "VERSION not found: the release archive is incomplete"
[ "$(snapshot "$host")" = "$before" ] || fail "an archive without VERSION changed the host folder"
cp "$work/VERSION" "$unpacked/VERSION"
rm "$unpacked/libVORK.so"
installer="$unpacked/install.sh" run_installer 1 "$work/out" --prefix "$host" --build-dir "$work/empty"
expect_output "$work/out" "libVORK.so not found"
# Unpacked into a folder whose name ends in a newline, beside one named
# without it: the files beside the script are taken.
unpacked="$work/VORK-X2-newline"$'\n'
mkdir -p "$unpacked" "$work/VORK-X2-newline"
cp "$installer" "$plugin_build_dir/libVORK.so" "$dialog_source" "$list_source" "$work/VERSION" "$unpacked/"
cp "$installer" "$dialog_source" "$list_source" "$work/VERSION" "$work/VORK-X2-newline/"
fake_elf "$work/VORK-X2-newline/libVORK.so" 2 62
installer="$unpacked/install.sh" run_installer 0 "$work/out" --prefix "$host"
expect_installed "$host" "$linux_plugins" libVORK.so
installer="$unpacked/install.sh" run_installer 0 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$before" ] || fail "uninstall from the folder ending in a newline did not restore the host folder"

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
