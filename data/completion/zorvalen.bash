# bash completion for zorvalen: its commands, each command's options, the
# values of --format and --theme, and files or folders where an option or
# operand names one.
_zorvalen() {
  local cur prev command
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  command=${COMP_WORDS[1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'analyse import-apertium init serve --help --version' -- "$cur")
    return
  fi
  case $prev in
    --lexicon)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --log)
      mapfile -t COMPREPLY < <(compgen -W '- none' -- "$cur"; compgen -f -- "$cur")
      return
      ;;
    --output | --folder)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W 'text brackets json svg qtree forest' -- "$cur")
      return
      ;;
    --theme)
      mapfile -t COMPREPLY < <(compgen -W 'dark light' -- "$cur")
      return
      ;;
    --host | --port | --sessions)
      COMPREPLY=()  # a value of the user's own
      return
      ;;
  esac
  case $command in
    analyse)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--lexicon --format --theme --screen --all --text
          --output --grammar --jobs --help --version' -- "$cur")
      fi
      ;;
    import-apertium)
      mapfile -t COMPREPLY < <(compgen -W '--lexicon --help --version' -- "$cur")
      ;;
    init)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      fi
      ;;
    serve)
      mapfile -t COMPREPLY < <(compgen -W '--host --port --lexicon --sessions --folder
        --sessions-on-network --log --help --version' -- "$cur")
      ;;
  esac
}
complete -F _zorvalen zorvalen
