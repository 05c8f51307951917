#!/usr/bin/env bash
# The installer stopped at every step of an install, an upgrade and an
# uninstall (killed, or the step failing as on a full disk): a rerun of the
# same command completes it and an uninstall leaves the host folder as it was.
# And one run at a time: a run finding another's lock stops and changes nothing.
# Usage: test_install_recovery.sh <install.sh> <folder with the built plug-in> <plug-in folder>
set -uo pipefail

installer="$1"
plugin_build_dir="$2"
linux_plugins="$3"
source "$(dirname "$0")/install_helpers.sh"

# Stand-ins for every command through which the installer changes files. The
# one whose turn is STOP_AT (counted over the run, over the commands named in
# STOP_NAMES if set) kills the whole run before acting (STOP_HOW=kill) or fails
# as on a full disk (STOP_HOW=fail); every other call runs the real command.
stubs="$work/stubs"
mkdir -p "$stubs"
cat >"$stubs/step" <<'EOF'
#!/usr/bin/env bash
name="${0##*/}"
# Builtins only until the real command runs: PATH leads back here.
case " ${STOP_NAMES:-$name} " in
    *" $name "*) ;;
    *) PATH="$REAL_PATH" exec "$name" "$@" ;;
esac
read -r count <"$STEP_COUNTER"
count=$((count + 1))
echo "$count" >"$STEP_COUNTER"
if [ "$count" = "${STOP_AT:-0}" ]; then
    if [ "$STOP_HOW" = kill ]; then
        read -r _ _ _ _ group _ <"/proc/$$/stat"
        kill -KILL -- "-$group"
    fi
    echo "$name: No space left on device" >&2
    exit 1
fi
PATH="$REAL_PATH" exec "$name" "$@"
EOF
chmod +x "$stubs/step"
for name in cat chmod mkdir mktemp mv rm rmdir; do ln -s step "$stubs/$name"; done

# run_stopped <stop at> <how> <options...>: runs the installer in a process
# group of its own with the stand-ins; sets steps to the number of steps seen.
run_stopped() {
    local stop_at="$1" how="$2"
    shift 2
    echo 0 >"$work/counter"
    # The braces keep the shell's word of the kill out of the test's output.
    local names=""
    # Writing, moving and removing are what a full disk or a failing folder stops.
    [ "$how" = kill ] || names="cat mv rm rmdir"
    { STEP_COUNTER="$work/counter" STOP_AT="$stop_at" STOP_HOW="$how" STOP_NAMES="$names" REAL_PATH="$PATH" PATH="$stubs:$PATH" \
        setsid -w "$installer" "$@" >"$work/stopped-out" 2>&1; } 2>/dev/null
    steps="$(cat "$work/counter")"
}

build_a="$plugin_build_dir"
build_b="$work/build-b"
mkdir -p "$build_b"
cp "$build_a/libVORK.so" "$build_b/libVORK.so"
echo "another build" >>"$build_b/libVORK.so"

bare="$work/bare"
mkdir -p "$bare/Resources/Common"
with_a="$work/with-a"
make_host "$with_a"
run_installer 0 "$work/out" --prefix "$with_a" --build-dir "$build_a"
clean_of_with_a="$work/clean-with-a"
make_host "$clean_of_with_a"
outside="$work/outside"
mkdir -p "$outside"
echo "someone's file" >"$outside/victim.txt"
outside_before="$(snapshot "$outside")"

# expect_recovery <name> <starting host> <clean host> <options...>: the
# command, stopped at each of its steps, then rerun, must end as the command
# run whole; an uninstall from the stopped state must give the clean host.
expect_recovery() {
    local name="$1" start="$2" clean="$3"
    shift 3
    local host="$work/host" copy="$work/host-copy" whole clean_state how stop_at
    rm -rf "$host"
    cp -a "$start" "$host"
    run_installer 0 "$work/out" --prefix "$host" "$@"
    whole="$(snapshot "$host")"
    clean_state="$(snapshot "$clean")"
    for how in kill fail; do
        stop_at=1
        while :; do
            rm -rf "$host" "$copy"
            cp -a "$start" "$host"
            run_stopped "$stop_at" "$how" --prefix "$host" "$@"
            [ "$steps" -ge "$stop_at" ] || break
            cp -a "$host" "$copy"
            # A stopped uninstall may have finished what it had to do.
            "$installer" --prefix "$host" "$@" >"$work/out" 2>&1 || grep -qF "nothing to uninstall" "$work/out" ||
                fail "$name stopped ($how) at step $stop_at, then rerun, failed: $(cat "$work/out")"
            [ "$(snapshot "$host")" = "$whole" ] ||
                fail "$name stopped ($how) at step $stop_at, then rerun, differs from a whole run: $(diff <(echo "$whole") <(snapshot "$host"))"
            # A run stopped before its first change leaves nothing to uninstall.
            "$installer" --prefix "$copy" --uninstall >"$work/out" 2>&1 || grep -qF "nothing to uninstall" "$work/out" ||
                fail "uninstall after $name stopped ($how) at step $stop_at failed: $(cat "$work/out")"
            [ "$(snapshot "$copy")" = "$clean_state" ] ||
                fail "$name stopped ($how) at step $stop_at, then uninstalled, left: $(diff <(echo "$clean_state") <(snapshot "$copy"))"
            stop_at=$((stop_at + 1))
        done
        [ "$stop_at" -gt 1 ] || fail "$name ran only $((stop_at - 1)) steps through the stand-ins"
    done
}

expect_recovery "a fresh install creating its folders" "$bare" "$bare" --build-dir "$build_a"
expect_recovery "a fresh install into existing folders" "$clean_of_with_a" "$clean_of_with_a" --build-dir "$build_a"
expect_recovery "an upgrade" "$with_a" "$clean_of_with_a" --build-dir "$build_b"
bare_installed="$work/bare-installed"
cp -a "$bare" "$bare_installed"
run_installer 0 "$work/out" --prefix "$bare_installed" --build-dir "$build_a"
expect_recovery "an uninstall removing the folders" "$bare_installed" "$bare" --uninstall
expect_recovery "an uninstall" "$with_a" "$clean_of_with_a" --uninstall
[ "$(snapshot "$outside")" = "$outside_before" ] || fail "stopped runs changed files outside the host folders"

# A file byte-identical to the one being installed counts as the installer's
# own, as a run stopped before it wrote its record may leave it.
host="$work/identical host"
make_host "$host"
cp "$build_a/libVORK.so" "$host/$linux_plugins/libVORK.so"
run_installer 0 "$work/out" --prefix "$host" --build-dir "$build_a"
run_installer 0 "$work/out" --prefix "$host" --uninstall
[ "$(snapshot "$host")" = "$(snapshot "$clean_of_with_a")" ] || fail "the identical file adopted on install was not removed on uninstall"

# Another run's lock, held here: each command stops at once and changes nothing.
host="$work/locked host"
cp -a "$with_a" "$host"
before="$(snapshot "$host")"
exec 8<"$host"
flock -x 8
for options in "--build-dir $build_b" "--uninstall" "--uninstall --dry-run"; do
    # shellcheck disable=SC2086
    run_installer 1 "$work/out" --prefix "$host" $options
    expect_output "$work/out" "another run of install.sh is changing $host"
    [ "$(snapshot "$host")" = "$before" ] || fail "install.sh $options changed a host folder locked by another run"
done
exec 8<&-
run_installer 0 "$work/out" --prefix "$host" --build-dir "$build_b"

# Two installs of different builds at once: each ends installed or stopped by
# the other's lock, and the record always names the library in place.
host="$work/race host"
for round in 1 2 3 4 5 6 7 8; do
    rm -rf "$host"
    make_host "$host"
    "$installer" --prefix "$host" --build-dir "$build_a" >"$work/race-a" 2>&1 &
    first=$!
    "$installer" --prefix "$host" --build-dir "$build_b" >"$work/race-b" 2>&1
    second_status=$?
    wait "$first"
    first_status=$?
    for run in "a $first_status" "b $second_status"; do
        read -r which status <<<"$run"
        [ "$status" -eq 0 ] || grep -qF "another run of install.sh is changing" "$work/race-$which" ||
            fail "round $round: the run of build $which failed otherwise: $(cat "$work/race-$which")"
    done
    installed_sum="$(sha256sum <"$host/$linux_plugins/libVORK.so" | cut -d ' ' -f 1)"
    grep -qxF "file $installed_sum $linux_plugins/libVORK.so" "$host/$linux_plugins/VORK-installed-files.txt" ||
        fail "round $round: the record does not name the installed library: $(cat "$host/$linux_plugins/VORK-installed-files.txt")"
    [ "$(grep -c "libVORK.so" "$host/$linux_plugins/VORK-installed-files.txt")" -eq 1 ] ||
        fail "round $round: the record names the library more than once: $(cat "$host/$linux_plugins/VORK-installed-files.txt")"
done

[ "$failures" -eq 0 ] && echo "all recovery checks passed"
exit $((failures > 0))
