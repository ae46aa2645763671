#compdef flictool
# SPDX-License-Identifier: MIT
# zsh completion for flictool: the commands, each command's options, and
# file and folder names for the rest.
_flictool() {
  local -a commands
  commands=(
    'info:the kind of file, the header, then each frame'
    'sums:sums of picture and palette per frame'
    'frames:each frame as a PNG in a folder'
    'bench:decoding speed'
    'check:a damage report, one line per file'
    'gif:an animated GIF, every frame exact'
    'webp:a lossless animated WebP'
    'sound:the sound chunks as a WAV file'
    'unpack:PNG frames and flic.json in a folder'
    'pack:an FLC or FLI from a folder, PNG frames or a GIF'
  )
  local animations='_files -g "*.(#i)(fli|flc|flx|flh)(-.)"'
  if (( CURRENT == 2 )); then
    _describe -t commands 'flictool command' commands
    _arguments '(- *)--help[the usage]' '(- *)--version[the version]'
    return
  fi
  shift words
  (( CURRENT-- ))
  case $words[1] in
    info) _arguments '--json[one JSON object]' ":animation:$animations" ;;
    sums | bench) _arguments ":animation:$animations" '::count:' ;;
    frames) _arguments ":animation:$animations" ':folder:_files -/' '::count:' ;;
    check) _arguments '--json[JSON lines]' '-j[worker processes]:workers:' '*:file or folder:_files' ;;
    gif) _arguments ":animation:$animations" ':output GIF:_files -g "*.gif(-.)"' ;;
    webp) _arguments '--best[the most thorough search]' ":animation:$animations" ':output WebP:_files -g "*.webp(-.)"' ;;
    sound) _arguments ":animation:$animations" ':output WAV:_files -g "*.wav(-.)"' ;;
    unpack) _arguments ":animation:$animations" ':folder:_files -/' ;;
    pack) _arguments '--fli[write an FLI]' '--speed[the speed of PNG frames]:ms:' \
        '--quantize[reduce frames of more than 256 colours]' ':source:_files' ':output:_files' ;;
  esac
}
_flictool "$@"
