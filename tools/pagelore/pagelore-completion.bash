# bash completion of pagelore: its commands, the options of each command,
# the values of --mode and --eol, and PDF files (or any file for OUT).
# Installed as share/bash-completion/completions/pagelore; it needs nothing
# from the bash-completion package, so it can also be sourced by hand.

_pagelore() {
  local cur prev command i
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  COMPREPLY=()

  case "$prev" in
    --mode) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8" -- "$cur")); return ;;
    --eol) COMPREPLY=($(compgen -W "unix dos" -- "$cur")); return ;;
    -f | -l | --password) return ;;
  esac

  # The command is the first word that is neither an option nor an option's value.
  command=""
  local positional=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      --mode | --eol | -f | -l | --password) ((i++)) ;;
      -*) ;;
      *)
        [ -z "$command" ] && command="${COMP_WORDS[i]}"
        ((positional++))
        ;;
    esac
  done

  local common="--eol --lf -q --quiet --password -h --help"
  local options
  case "$command" in
    text) options="-f -l --mode --raw --records --blocks --words --layout --plain --json --exact --nopgbrk $common" ;;
    info) options="-f -l --json --raw-dates $common" ;;
    bookmarks) options="--json $common" ;;
    *) options="-h --help --version" ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "text info bookmarks" -- "$cur"))
    return
  fi
  # FILE (a PDF file or a folder on the way to one), then OUT for text.
  local IFS=$'\n'
  if [ "$positional" -eq 1 ]; then
    COMPREPLY=($(compgen -f -X '!*.[pP][dD][fF]' -- "$cur") $(compgen -d -- "$cur"))
  elif [ "$command" = text ] && [ "$positional" -eq 2 ]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
  compopt -o filenames 2>/dev/null
}

complete -F _pagelore pagelore
