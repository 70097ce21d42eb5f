#!/usr/bin/env bash
# Runs a command with an X display and a window manager: the display already
# set in DISPLAY, or else a private Xvfb with matchbox-window-manager that is
# stopped again when the command ends.
# Usage: tools/with-display.sh command [arguments...]
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

for tool in Xvfb matchbox-window-manager; do
    if ! command -v "$tool" >/dev/null; then
        echo "$0: $tool is missing (tools/install-deps.sh installs it)" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display number well away from :0, which programs fall back to when
# DISPLAY is unset, so that nothing else finds this server by accident;
# Xvfb's own lock file settles a race with a parallel run.
for number in $(seq 90 190); do
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -S "/tmp/.X11-unix/X$number" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$number" ]; then
        export DISPLAY=":$number"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
if [ -z "$xvfb_pid" ]; then
    echo "$0: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# Without a window manager the framework cannot put a window on the desktop.
matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
wm_pid=$!
# The framework names the window manager's atoms only if they exist, so a window
# opened before the manager has announced them fails with BadAtom; a loaded
# machine can take seconds to get there.
wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_WM_STATE"
}
for _ in $(seq 300); do
    wm_ready && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
done
if ! wm_ready; then
    echo "$0: the window manager did not come up" >&2
    cat "$work/wm.log" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
