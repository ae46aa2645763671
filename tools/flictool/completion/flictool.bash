# SPDX-License-Identifier: MIT
# bash completion for flictool: the commands, each command's options, and
# file and folder names for the rest.
_flictool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "info sums frames bench check gif webp sound unpack pack --help --version" -- "$cur")
    return
  fi
  local options=
  case ${COMP_WORDS[1]} in
    info) options="--json" ;;
    check)
      options="--json -j"
      [ "$prev" = -j ] && return  # a number of workers
      ;;
    webp) options="--best" ;;
    pack)
      options="--fli --speed --quantize"
      [ "$prev" = --speed ] && return  # ms
      ;;
    --help | --version) return ;;
  esac
  if [ -n "$options" ] && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _flictool flictool
