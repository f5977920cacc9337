#!/usr/bin/env bash
# The program as installed: `cmake --install` into a temporary prefix gives
# a program that runs, a server module that `serve` loads, a manual page that
# man renders, a completion that completes and an init that copies from
# share/; `cpack -G DEB` gives a package whose extracted program runs, serves
# and finds its files.
#   installed_tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
server_pid=""  # the server that serves() runs, while it runs
servers=0      # how many have started, for a fresh output file each
# A server still running when the script ends (a failed step under set -e)
# is killed with it.
trap '[ -z "$server_pid" ] || kill -KILL "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# `PROGRAM serve` on a free loopback port with the lexicon LEXICON: it
# starts, answers the health request and ends cleanly on SIGTERM. Each
# server writes to a file of its own, made empty before it starts: the
# address read there is this server's, never one that an earlier server
# left in a file that the new one has not truncated yet.
serves() {
  servers=$((servers + 1))
  local program=$1 lexicon=$2 out=$work/serve.$servers.out log=$work/serve.$servers.log
  local port="" answer="" status=0
  : >"$out"
  "$program" serve --port 0 --lexicon "$lexicon" --folder "$work/sessions" >"$out" 2>"$log" &
  server_pid=$!
  local pid=$server_pid end=$((SECONDS + 20))
  for (( ; ; )); do
    port=$(sed -n 's|^ZORVALEN: http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$out")
    [ -z "$port" ] && kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ] || break
    sleep 0.1
  done
  if [ -n "$port" ]; then
    answer=$(timeout 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port
      printf 'GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
      cat <&3") || true
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  server_pid=""
  [ -n "$port" ] || fail "$program serve did not start: $(cat "$log")"
  grep -qF '"status":"ok"' <<<"$answer" || fail "$program serve did not answer /api/health: $answer"
  [ "$status" = 0 ] || fail "$program serve ended with status $status on SIGTERM"
}

# The HTTP library and the TLS libraries under it are the server module's
# alone: the program itself starts without them.
no_server_libraries() {
  ! ldd "$1" | grep -E 'libcpp-httplib|libssl|libcrypto' ||
    fail "$1 links the server's libraries"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for path in bin/zorvalen lib/zorvalen/zorvalen-serve.so share/zorvalen/analisis.len share/zorvalen/analisis.hlp \
  share/zorvalen/analisis.tut share/man/man1/zorvalen.1 share/bash-completion/completions/zorvalen; do
  [ -e "$prefix/$path" ] || fail "not installed: $path"
done
[ "$("$prefix/bin/zorvalen" --version)" = "zorvalen $version" ] || fail "--version"
no_server_libraries "$prefix/bin/zorvalen"
serves "$prefix/bin/zorvalen" "$prefix/share/zorvalen/analisis.len"

# A program without its module runs every other command, and says in one
# line why it cannot serve.
mkdir "$work/alone"
cp "$prefix/bin/zorvalen" "$work/alone/"
[ "$("$work/alone/zorvalen" --version)" = "zorvalen $version" ] || fail "--version alone"
status=0
"$work/alone/zorvalen" serve --help >"$work/alone.out" 2>"$work/alone.err" || status=$?
[ "$status" = 2 ] || fail "serve without its module ended with status $status"
[ ! -s "$work/alone.out" ] && [ "$(wc -l <"$work/alone.err")" = 1 ] &&
  grep -q '^zorvalen serve: cannot find zorvalen-serve.so' "$work/alone.err" ||
  fail "serve without its module said: $(cat "$work/alone.out" "$work/alone.err")"

# The manual page renders without a warning and names every command,
# option, key table, file and exit status.
page=$work/page.txt
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/zorvalen.1" \
  >"$page" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
for text in 'ZORVALEN(1)' 'zorvalen analyse' 'zorvalen import-apertium' 'zorvalen init' \
  'zorvalen serve' --lexicon --format --screen --all --text --output --help --version \
  --host --port --sessions --folder --sessions-on-network --log /pantalla /api/analyse /api/health \
  'Menus' 'Sentence line' 'Editor (Editar) and viewer' 'Terminal keys' \
  analisis.len analisis.bak analisis.hlp analisis.tut share/zorvalen zorvalen-serve.so \
  'EXIT STATUS' NO_COLOR ZORVALEN_KEY_ECHO; do
  grep -qF -- "$text" "$page" || fail "the manual page lacks $text"
done

# The completion offers the commands, the formats, the themes and serve's options.
completions=$(bash -c "source '$prefix/share/bash-completion/completions/zorvalen'
  COMP_WORDS=(zorvalen i); COMP_CWORD=1; _zorvalen; echo \"\${COMPREPLY[*]}\"
  COMP_WORDS=(zorvalen s); COMP_CWORD=1; _zorvalen; echo \"\${COMPREPLY[*]}\"
  COMP_WORDS=(zorvalen analyse --format s); COMP_CWORD=3; _zorvalen; echo \"\${COMPREPLY[*]}\"
  COMP_WORDS=(zorvalen analyse --theme l); COMP_CWORD=3; _zorvalen; echo \"\${COMPREPLY[*]}\"
  COMP_WORDS=(zorvalen serve --); COMP_CWORD=2; _zorvalen; echo \"\${COMPREPLY[*]}\"")
[ "$completions" = $'import-apertium init\nserve\nsvg\nlight\n--host --port --lexicon --sessions --folder --sessions-on-network --log --help --version' ] ||
  fail "completion gave: $completions"

# init copies from share/, wherever the prefix is.
mkdir "$work/folder"
(cd "$work/folder" && "$prefix/bin/zorvalen" init >"$work/init.out")
for name in analisis.len analisis.hlp analisis.tut; do
  cmp -s "$prefix/share/zorvalen/$name" "$work/folder/$name" || fail "init did not copy $name"
  grep -qxF "copied ./$name" "$work/init.out" || fail "init did not say it copied $name"
done
(cd "$work/folder" && "$prefix/bin/zorvalen" analyse "el meu avi agafa el seu abric" >/dev/null) ||
  fail "the installed program does not analyse with the copied lexicon"

# The Debian package: its extracted program runs and finds its files.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/zorvalen_*.deb)
fields=$(dpkg-deb -f "$deb" Package Version Depends)  # whole, so grep -q cannot cut it off
grep -q "^Version: $version" <<<"$fields" || fail "package version: $fields"
dpkg-deb -x "$deb" "$work/extracted"
[ "$("$work/extracted/usr/bin/zorvalen" --version)" = "zorvalen $version" ] ||
  fail "the packaged program does not run"
[ -f "$work/extracted/usr/lib/zorvalen/zorvalen-serve.so" ] || fail "the package lacks the server module"
no_server_libraries "$work/extracted/usr/bin/zorvalen"
serves "$work/extracted/usr/bin/zorvalen" "$work/extracted/usr/share/zorvalen/analisis.len"
mkdir "$work/from-package"
(cd "$work/from-package" && "$work/extracted/usr/bin/zorvalen" init >/dev/null)
cmp -s "$work/extracted/usr/share/zorvalen/analisis.len" "$work/from-package/analisis.len" ||
  fail "the packaged init did not copy the lexicon"
echo "installed tree and package: ok ($(stat -c %s "$deb") bytes)"
