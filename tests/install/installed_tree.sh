#!/usr/bin/env bash
# The program as installed: `cmake --install` into a temporary prefix gives
# a program that runs, a manual page that man renders, a completion that
# completes and an init that copies from share/; `cpack -G DEB` gives a
# package whose extracted program runs and finds its files.
#   installed_tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for path in bin/zorvalen share/zorvalen/analisis.len share/zorvalen/analisis.hlp \
  share/zorvalen/analisis.tut share/man/man1/zorvalen.1 share/bash-completion/completions/zorvalen; do
  [ -e "$prefix/$path" ] || fail "not installed: $path"
done
[ "$("$prefix/bin/zorvalen" --version)" = "zorvalen $version" ] || fail "--version"

# The manual page renders without a warning and names every command,
# option, key table, file and exit status.
page=$work/page.txt
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/zorvalen.1" \
  >"$page" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
for text in 'ZORVALEN(1)' 'zorvalen analyse' 'zorvalen import-apertium' 'zorvalen init' \
  --lexicon --format --screen --all --text --output --help --version \
  'Menus' 'Sentence line' 'Editor (Editar) and viewer' 'Terminal keys' \
  analisis.len analisis.bak analisis.hlp analisis.tut share/zorvalen \
  'EXIT STATUS' NO_COLOR ZORVALEN_KEY_ECHO; do
  grep -qF -- "$text" "$page" || fail "the manual page lacks $text"
done

# The completion offers the commands and the formats.
completions=$(bash -c "source '$prefix/share/bash-completion/completions/zorvalen'
  COMP_WORDS=(zorvalen i); COMP_CWORD=1; _zorvalen; echo \"\${COMPREPLY[*]}\"
  COMP_WORDS=(zorvalen analyse --format s); COMP_CWORD=3; _zorvalen; echo \"\${COMPREPLY[*]}\"")
[ "$completions" = $'import-apertium init\nsvg' ] || fail "completion gave: $completions"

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
dpkg-deb -f "$deb" Package Version Depends | grep -q "^Version: $version" || fail "package version"
dpkg-deb -x "$deb" "$work/extracted"
[ "$("$work/extracted/usr/bin/zorvalen" --version)" = "zorvalen $version" ] ||
  fail "the packaged program does not run"
mkdir "$work/from-package"
(cd "$work/from-package" && "$work/extracted/usr/bin/zorvalen" init >/dev/null)
cmp -s "$work/extracted/usr/share/zorvalen/analisis.len" "$work/from-package/analisis.len" ||
  fail "the packaged init did not copy the lexicon"
echo "installed tree and package: ok ($(stat -c %s "$deb") bytes)"
