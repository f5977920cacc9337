#!/usr/bin/env bash
# The README's run command as a new user meets it: it starts the program in
# a working folder that it fills with the shipped lexicon, help and
# tutorial; the lexicon loads, the example is drawn, the help shows; and a
# lexicon the user changed is never overwritten by the next start.
source "$(dirname "$0")/support.bash"

home=$zv_work/home
launcher=$zv_aux/launch.sh
printf '#!/usr/bin/env bash\nZORVALEN_HOME="%s" exec bash "%s/scripts/run.sh"\n' \
  "$home" "$zv_source" >"$launcher"
chmod +x "$launcher"
zv_binary=$launcher

# run.sh builds before it starts the program (the first build takes
# minutes), and then becomes it: the long wait is for the build alone, and
# the screen has the usual bound once the program runs.
built=$zv_source/build-release/zorvalen
runs_the_build() {
  [ ! -s "$zv_aux/status" ] || fail "run.sh ended before it started the program"
  [ "$(readlink "/proc/$(program_pid)/exe")" = "$(readlink -f "$built")" ]
}
start_program 80 25 tmux-256color
wait_until 300 "run.sh did not build and start $built" runs_the_build
wait_for VOCABULARI
for name in analisis.len analisis.hlp analisis.tut; do
  cmp -s "$home/$name" "$zv_source/data/$name" || fail "$name was not copied into the working folder"
done

keys Enter  # "Carregar", highlighted first
wait_for "  Carregar "
screen_text | grep -qF "NO CARREGAT" && fail "the shipped lexicon did not load"
keys A
wait_for "ESCRIU UNA FRASE:"
keys "el meu avi agafa el seu abric" Enter
wait_for "Prémer una tecla per fer una anàlisi sintàctica."
screen_text | grep -qF "paraula desconeguda" && fail "a word of the example is unknown"
keys x
wait_for " MODIF "
screen_text | grep -qF " el meu avi agafa el seu abric " || fail "the root label is missing"
keys x
wait_for "ESCRIU UNA FRASE:"
keys Escape
wait_for "  Carregar "
keys End Up Enter  # "Ajuda"
wait_for "ZORVALEN:  AJUDA"
keys Escape
wait_gone "ZORVALEN:  AJUDA"
exit_confirmed

# A changed lexicon stays as the user left it.
printf 'sust("gat")\r\n' >"$home/analisis.len"
start_program 80 25 tmux-256color
wait_until 120 "run.sh did not start $built" runs_the_build
wait_for VOCABULARI
[ "$(od -c <"$home/analisis.len")" = "$(printf 'sust("gat")\r\n' | od -c)" ] ||
  fail "the run command overwrote a changed lexicon"
keys Escape
wait_for "Estàs segur (s/n): ?"
keys s
wait_exit >/dev/null
echo "ok: run command fills the working folder, loads, draws, helps, keeps a changed lexicon"
