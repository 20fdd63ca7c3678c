# The window under a private Xvfb, for bench/desktop_*.sh (sourced).
#   start_xvfb DIR   starts one on a free display (a pipe in DIR carries its
#                    number); sets display (":N") and xvfb_pid; fails when it
#                    does not come up
#   stop_xvfb        stops it; safe to call when none runs (EXIT traps)
#   wait_line FILE PATTERN SECONDS PID
#                    waits until a line of FILE matches PATTERN (grep); false
#                    after SECONDS or once process PID has ended without it

start_xvfb() {
  local fifo=$1/xvfb-display n=
  rm -f "$fifo"
  mkfifo "$fifo"
  # Xvfb writes the display number to descriptor 3 once it takes clients.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  # Blocks until the number comes; an Xvfb that ends first closes the pipe.
  read -r -t 60 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then
    echo "$(basename "$0"): Xvfb did not start" >&2
    return 1
  fi
  display=":$n"
}

stop_xvfb() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  fi
  xvfb_pid=
  return 0
}

wait_line() {
  grep -q -- "$2" "$1" 2>/dev/null && return 0
  # tail wakes on each write (inotify) and ends with PID or when grep is done.
  grep -q -m1 -- "$2" < <(timeout "$3" tail -n +1 -F --pid="$4" "$1" 2>/dev/null)
}
