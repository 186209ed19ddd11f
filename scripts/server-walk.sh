#!/usr/bin/env bash
# Three Velto windows on one velto-server over a private PostgreSQL database, side by side on one
# virtual display: the merchant's, the delegate's (the merchant's account, then the delegate's
# sign-in from the account sheet) and the portal customer's. For walking the shared server by
# hand: a payment one window takes shows in the others, the server goes away and comes back.
#
#   scripts/server-walk.sh setup        a cluster, the database, a small shop (pg-demo-shop.sh),
#                                       velto-server on the loopback, the three windows' settings
#                                       and folders, the display
#   scripts/server-walk.sh open ROLE        starts the window of merchant, delegate or portal
#   scripts/server-walk.sh shot FILE.png    the whole display
#   scripts/server-walk.sh watch SECONDS NAME:X,Y,W,H ...
#                                       prints the moment each named box of the display changes
#                                       (keep the boxes small, a figure's line: a grab of a whole
#                                       window takes long enough to hide what is measured)
#   scripts/server-walk.sh down | up    stops velto-server at once (as a crash would) | starts it again
#   scripts/server-walk.sh dbdown | dbup the same for the database under it
#   scripts/server-walk.sh teardown         ends the windows, the display and the cluster
#
# Everything lives in $VELTO_WALK_DIR (default /tmp/velto-walk); the display is $VELTO_WALK_DISPLAY
# (default :99), 3200x2000: merchant top left, delegate top right, portal bottom left, each
# 1600x1000. Click and type with xdotool (DISPLAY=:99 xdotool mousemove X Y click 1; type TEXT).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
walk="${VELTO_WALK_DIR:-/tmp/velto-walk}"
display="${VELTO_WALK_DISPLAY:-:99}"
app="${VELTO_BUILD_DIR:-$here/build}/src/velto"
server="${VELTO_BUILD_DIR:-$here/build}/src/server/velto-server"
port="${VELTO_WALK_PORT:-8787}"

start_server() {
  # The private cluster trusts its own socket: the server's role needs no password there. A real
  # server names a passfile instead (see the README).
  VELTO_SERVER_CONNINFO="host=$(cat "$walk/pghost") port=$(cat "$walk/pgport") dbname=velto user=velto_server" \
    "$server" --settings "$walk/velto-server.ini" >>"$walk/server.log" 2>&1 &
  echo $! >"$walk/server.pid"
  for _ in $(seq 100); do
    grep -q "listening on" "$walk/server.log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "server-walk: velto-server did not start (see $walk/server.log)" >&2
  exit 1
}
export DISPLAY="$display"

place() {
  case "$1" in
  merchant) echo "0 0" ;;
  delegate) echo "1600 0" ;;
  portal) echo "0 1000" ;;
  *) echo "server-walk: no role $1 (merchant, delegate, portal)" >&2; exit 2 ;;
  esac
}

case "${1:-}" in
setup)
  for tool in Xvfb xdotool psql python3; do
    command -v "$tool" >/dev/null || { echo "server-walk: $tool is missing (xvfb, xdotool, postgresql-client)" >&2; exit 1; }
  done
  mkdir -p "$walk"
  eval "$("$here/scripts/pg-cluster.sh" start)"
  echo "$VELTO_PG_DIR" >"$walk/cluster"
  createdb velto
  "$here/scripts/pg-migrate.sh" "dbname=velto"
  "$here/scripts/pg-demo-shop.sh" "dbname=velto"
  echo "$PGHOST" >"$walk/pghost"
  echo "$PGPORT" >"$walk/pgport"
  printf '[server]\nlisten=127.0.0.1\nport=%s\n' "$port" >"$walk/velto-server.ini"
  : >"$walk/server.log"
  start_server
  for role in merchant delegate portal; do
    mkdir -p "$walk/$role/config" "$walk/$role/data"
    # The connectivity probe asks for a host on the loopback: a closed machine has no name service.
    printf '[config]\nurl=http://127.0.0.1:%s\n[network]\nprobeHost=localhost\n' "$port" >"$walk/$role/velto.ini"
  done
  Xvfb "$display" -screen 0 3200x2000x24 -nolisten tcp >"$walk/xvfb.log" 2>&1 &
  echo $! >"$walk/xvfb.pid"
  ;;
open)
  role="${2:?role}"
  read -r x y < <(place "$role")
  VELTO_SETTINGS="$walk/$role/velto.ini" XDG_CONFIG_HOME="$walk/$role/config" XDG_DATA_HOME="$walk/$role/data" \
    "$app" >"$walk/$role/log" 2>&1 &
  echo $! >"$walk/$role/pid"
  for _ in $(seq 100); do
    win="$(xdotool search --onlyvisible --pid "$(cat "$walk/$role/pid")" 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || { echo "server-walk: no window for $role (see $walk/$role/log)" >&2; exit 1; }
  xdotool windowsize "$win" 1600 1000 windowmove "$win" "$x" "$y"
  echo "$win" >"$walk/$role/window"
  ;;
shot)
  import -window root "${2:?file}"
  ;;
watch)
  shift
  [ $# -ge 2 ] || { echo "server-walk: watch SECONDS NAME:X,Y,W,H ..." >&2; exit 2; }
  python3 - "$@" <<'PY'
import ctypes, sys, time, zlib
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
class XImage(ctypes.Structure):
    _fields_ = [(n, ctypes.c_int) for n in ("width", "height", "xoffset", "format")] + \
               [("data", ctypes.POINTER(ctypes.c_char))] + \
               [(n, ctypes.c_int) for n in ("byte_order", "bitmap_unit", "bitmap_bit_order",
                                            "bitmap_pad", "depth", "bytes_per_line")]
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + \
                         [ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
dpy = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(dpy)
regions = [(a.split(":")[0], [int(v) for v in a.split(":")[1].split(",")]) for a in sys.argv[2:]]
def grab(box):
    img = x11.XGetImage(dpy, root, box[0], box[1], box[2], box[3], 0xFFFFFFFF, 2)
    if not img:
        return 0
    crc = zlib.crc32(ctypes.string_at(img.contents.data, img.contents.bytes_per_line * img.contents.height))
    x11.XFree(img.contents.data)
    x11.XFree(img)
    return crc
last = {name: grab(box) for name, box in regions}
start = time.time()
print("start %.3f" % start, flush=True)
while time.time() - start < float(sys.argv[1]):
    for name, box in regions:
        c = grab(box)
        if c != last[name]:
            last[name] = c
            print("%.3f %s" % (time.time(), name), flush=True)
    time.sleep(0.005)
PY
  ;;
down)
  kill -9 "$(cat "$walk/server.pid")"
  ;;
up)
  start_server
  ;;
dbdown)
  "$here/scripts/pg-cluster.sh" crash "$(cat "$walk/cluster")"
  ;;
dbup)
  "$here/scripts/pg-cluster.sh" resume "$(cat "$walk/cluster")"
  ;;
teardown)
  for role in merchant delegate portal; do
    [ -f "$walk/$role/pid" ] && kill "$(cat "$walk/$role/pid")" 2>/dev/null || true
  done
  [ -f "$walk/xvfb.pid" ] && kill "$(cat "$walk/xvfb.pid")" 2>/dev/null || true
  [ -f "$walk/server.pid" ] && kill "$(cat "$walk/server.pid")" 2>/dev/null || true
  [ -f "$walk/cluster" ] && "$here/scripts/pg-cluster.sh" stop "$(cat "$walk/cluster")"
  rm -rf "$walk"
  ;;
*)
  sed -n '2,22p' "$0" >&2
  exit 2
  ;;
esac
