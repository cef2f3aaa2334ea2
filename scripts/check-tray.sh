#!/usr/bin/env bash
# Checks the menu-bar extra by hand-free means on Linux: starts a virtual X server with a system tray
# (wmdocker), runs the built application in a private home with a stored last cleanup, opens the tray
# menu and uses its commands. Screenshots go to build/tray-check/ for a person to look at.
#
#   scripts/check-tray.sh [DISPLAY]      (default :99; the display must be free)
#
# Not part of the tests: they never need a tray.
set -euo pipefail
cd "$(dirname "$0")/.."
display="${1:-:99}"
scripts/install-deps.sh --tray-check
cmake --preset release >/dev/null
cmake --build --preset release --target kelvora >/dev/null

out="$PWD/build/tray-check"
mkdir -p "$out"
root=$(mktemp -d /tmp/kelvora-tray-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT

# A home of its own, with something for the system junk scan to find, and a cleanup two hours ago.
for d in home/Library/Caches/com.example.editor home/Library/Logs tmp data config/Kelvora cache runtime; do
    mkdir -p "$root/$d"
done
chmod 700 "$root/tmp" "$root/runtime"
head -c 300000 /dev/zero >"$root/home/Library/Caches/com.example.editor/cache.db"
cat >"$root/config/Kelvora/Kelvora.conf" <<CONF
[General]
lastCleanedBytes=1230000000
lastCleanedDate=$(($(date +%s) - 7200))
CONF

fail() { echo "tray check FAILED: $*" >&2; exit 1; }
export DISPLAY="$display"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "the X server on $display did not start"

wmdocker -iconsize 24 >"$out/wmdocker.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do docker=$(xdotool search --name '^Docker$' 2>/dev/null | head -1) && [[ -n "$docker" ]] && break; sleep 0.1; done
[[ -n "${docker:-}" ]] || fail "the tray did not start"
# Without a window manager the tray stays unmapped in the corner where the window opens: put it apart.
xdotool windowmove "$docker" 1240 760
xdotool windowmap "$docker"

env -u DBUS_SESSION_BUS_ADDRESS HOME="$root/home" TMPDIR="$root/tmp" XDG_DATA_HOME="$root/data" \
    XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" \
    build/release/src/kelvora >"$out/app.log" 2>&1 &
app=$!
pids+=($app)

# The item is embedded in the tray: a window of the application inside the tray's window.
embedded() { xwininfo -children -id "$docker" | grep -q '"Kelvora"'; }
for _ in $(seq 100); do embedded && break; sleep 0.1; done
embedded || fail "no item in the tray"
sleep 1
import -window root "$out/1-started.png"

# The application's windows on screen (the menu, while open, is one of them).
topLevelCount() { xdotool search --onlyvisible --classname '^kelvora$' 2>/dev/null | wc -l; }
openMenu() {
    local before
    before=$(topLevelCount)
    xdotool mousemove 1254 774 click 1
    for _ in $(seq 30); do (($(topLevelCount) > before)) && return 0; sleep 0.1; done
    fail "the menu did not open"
}
choose() { # keys that reach the entry, then Return
    xdotool key "$@" Return
    sleep 1
}

openMenu
sleep 0.5
import -window root "$out/2-menu.png"
choose Down Down # Open Kelvora, Scan System Junk
import -window root "$out/3-scan-system-junk.png"
kill -0 "$app" || fail "the application ended on Scan System Junk"

# Closing the window, as its close button does, leaves the application running in the tray.
mainWindow() { # the mapped main window, by its size
    for w in $(xdotool search --onlyvisible --name '^Kelvora$' 2>/dev/null); do
        xwininfo -id "$w" | grep -q 'Width: 1100' && echo "$w"
    done | head -1
}
window=$(mainWindow)
[[ -n "$window" ]] || fail "no main window"
python3 - "$window" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage: WM_DELETE_WINDOW, what a window manager sends on close
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
sleep 1
kill -0 "$app" 2>/dev/null || fail "closing the last window ended the application"
[[ -z "$(mainWindow)" ]] || fail "the main window did not close"
import -window root "$out/4-window-closed.png"

openMenu
choose Down # Open Kelvora
[[ -n "$(mainWindow)" ]] || fail "Open Kelvora did not bring the main window back"
import -window root "$out/5-open-kelvora.png"

windows=$(topLevelCount)
openMenu
choose Down Down Down # Free Up RAM: there is no script runner here, and the failure shows nothing
kill -0 "$app" || fail "the application ended on Free Up RAM"
(($(topLevelCount) == windows)) || fail "Free Up RAM changed the windows"
import -window root "$out/6-after-free-up-ram.png"

openMenu
choose Up # Quit Kelvora, the last entry
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "Quit Kelvora did not end the application"; fi
wait "$app" || fail "the application ended with status $?"
echo "tray check passed; screenshots in $out"
