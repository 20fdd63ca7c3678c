#!/usr/bin/env bash
# Runs the program with each option case, with no display and a throw-away
# HOME, and checks its exit code, standard output and standard error.
#   cli_test.sh PATH_TO_KELVORSSH VERSION_TEXT
set -uo pipefail
bin=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0

# run NAME EXPECTED_CODE ARGS...: leaves the output in $work/out and $work/err.
run() {
  local name=$1 want=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    timeout 20 "$bin" "$@" >"$work/out" 2>"$work/err" </dev/null
  local code=$?
  if [ "$code" != "$want" ]; then
    fail "$name" "exit code $code, wanted $want"
    return 1
  fi
}

fail() {
  echo "FAIL $1: $2"
  echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
  failed=$((failed + 1))
}

# expect NAME FILE EXTENDED_REGEX: the file has a line matching the pattern.
expect() {
  grep -Eq -- "$3" "$work/$2" || { fail "$1" "$2 has no line matching /$3/"; return 1; }
}

# empty NAME FILE
empty() {
  [ ! -s "$work/$2" ] || { fail "$1" "$2 is not empty"; return 1; }
}


# --version: the program's own version line first, then one line per library,
# each with a dotted version number, on stdout only.
version_case() {
  run version 0 --version || return
  [ "$(head -n1 "$work/out")" = "KelvorSSH $version" ] || { fail version "first line is not \"KelvorSSH $version\""; return; }
  for lib in libssh OpenSSL SQLite WebKitGTK; do
    expect version out "^$lib [0-9]+\.[0-9]+(\.[0-9]+)?" || return
  done
  [ "$(wc -l <"$work/out")" -eq 5 ] || { fail version "expected 5 lines"; return; }
  empty version err || return
  passed=$((passed + 1))
}

# --help and -h: the usage line, the modes, the data folder, the token
# variable and the link scheme, on stdout only.
help_case() {
  local opt=$1
  run "$opt" 0 "$opt" || return
  for pattern in '^usage: kelvorssh ' '--serve' '--port' '--version' 'XDG_CONFIG_HOME/KelvorSSH/' \
    '~/.config/KelvorSSH/' 'KELVORSSH_TOKEN' 'kelvor-ssh://import\?host=' 'known_hosts'; do
    expect "$opt" out "$pattern" || return
  done
  empty "$opt" err || return
  passed=$((passed + 1))
}

# A usage error: exit code 2, the usage line on stderr, nothing on stdout.
usage_case() {
  local name=$1 extra=$2
  shift 2
  run "$name" 2 "$@" || return
  expect "$name" err '^usage: kelvorssh ' || return
  [ -z "$extra" ] || expect "$name" err "$extra" || return
  empty "$name" out || return
  [ ! -e "$work/config/KelvorSSH" ] || { fail "$name" "a usage error created the data folder"; return; }
  passed=$((passed + 1))
}

# The program itself carries none of the test program's hooks: no name of
# the variables that switch them on is in it.
no_hooks_case() {
  local found
  found=$(grep -aoE 'KELVORSSH_TEST_[A-Z_]+' "$bin" | sort -u | tr '\n' ' ')
  [ -z "$found" ] || { : >"$work/out"; : >"$work/err"; fail "no test hooks" "the program names $found"; return; }
  passed=$((passed + 1))
}

version_case
no_hooks_case
help_case --help
help_case -h
usage_case "unknown long option" 'unknown option "--frobnicate"' --frobnicate
usage_case "unknown short option" 'unknown option "-x"' -x
usage_case "unknown option after --serve" 'unknown option "--verbose"' --serve --verbose
usage_case "bad port" '' --serve --port 70000
usage_case "port without a value" '' --serve --port
usage_case "two links" '' 'kelvor-ssh://import?host=a' 'kelvor-ssh://import?host=b'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
