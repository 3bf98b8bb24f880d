#!/usr/bin/env bash
# Makes every speech clip of the shipped sentences, plus the pause and the
# separator clip, from the texts beside them. Rerunning it rebuilds only clips
# older than their text or than this script, and the same inputs always give
# byte-identical files.
#
# Usage: assets/make_clips.sh [--force]
#   --force  rebuild every clip regardless of timestamps
set -euo pipefail

readonly RATE=44100
# lame would lower the sample rate of a low-bitrate mono stream on its own
readonly LAME_RATE=44.1
readonly BITRATE=48
readonly ENGLISH_VOICE=en-us
readonly ENGLISH_SPEED=160

force=0
case "${1:-}" in
  "") ;;
  --force) force=1 ;;
  *) echo "usage: $0 [--force]" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script="$here/$(basename "${BASH_SOURCE[0]}")"

missing=()
for tool in espeak-ng lame sox perl; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "error: missing tool(s): ${missing[*]}" >&2
  echo "install them with: sudo apt-get install -y espeak-ng lame sox perl" >&2
  exit 1
fi
for voice in es "$ENGLISH_VOICE" cmn-latn-pinyin; do
  if ! espeak-ng --voices | awk '{print $2}' | grep -qx "$voice"; then
    echo "error: espeak-ng has no voice '$voice'; install the full espeak-ng-data package" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pinyin voice misreads decomposed tone marks and needs an erhua r after the
# tone, so every syllable is rewritten as letters plus a tone digit (ü as v).
pinyin_to_numbers() {
  perl -CSDA -Mutf8 -pe '
    my %tone = ("\x{304}" => 1, "\x{301}" => 2, "\x{30C}" => 3, "\x{300}" => 4);
    my %composed = (
      "ā"=>"a\x{304}", "á"=>"a\x{301}", "ǎ"=>"a\x{30C}", "à"=>"a\x{300}",
      "ē"=>"e\x{304}", "é"=>"e\x{301}", "ě"=>"e\x{30C}", "è"=>"e\x{300}",
      "ī"=>"i\x{304}", "í"=>"i\x{301}", "ǐ"=>"i\x{30C}", "ì"=>"i\x{300}",
      "ō"=>"o\x{304}", "ó"=>"o\x{301}", "ǒ"=>"o\x{30C}", "ò"=>"o\x{300}",
      "ū"=>"u\x{304}", "ú"=>"u\x{301}", "ǔ"=>"u\x{30C}", "ù"=>"u\x{300}",
      "ǖ"=>"v\x{304}", "ǘ"=>"v\x{301}", "ǚ"=>"v\x{30C}", "ǜ"=>"v\x{300}",
      "ü"=>"v", "u\x{308}"=>"v",
    );
    $_ = lc;
    s/(u\x{308}|[āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜü])/$composed{$1}/g;
    # a syllable "er" keeps its r before the digit; elsewhere r is erhua
    s/(?<![a-z])e([\x{304}\x{301}\x{30C}\x{300}])r(?![aeiouv])/"er".$tone{$1}/ge;
    # the digit follows the rest of the final: trailing vowels, then n or ng
    # unless that consonant starts the next syllable
    s/([aeiouv])([\x{304}\x{301}\x{30C}\x{300}])([iou]*)(ng(?![aeiouv])|n(?![aeiouv])|)/$1$3$4$tone{$2}/g;
  '
}

# speak TEXT VOICE SPEED OUT.mp3: speech trimmed of the synthesiser's own
# leading and trailing silence, so that a tapped clip sounds at once, with a
# short tail so that its last sound is not cut; levelled and encoded. The pause
# between a drill's two sides is space.mp3's alone.
speak() {
  local text=$1 voice=$2 speed=$3 out=$4
  espeak-ng -v "$voice" -s "$speed" -w "$work/raw.wav" -- "$text"
  sox -R -D "$work/raw.wav" -r "$RATE" -c 1 -b 16 "$work/clip.wav" \
    silence 1 0.02 0.1% reverse silence 1 0.02 0.1% reverse \
    pad 0 0.1 norm -3
  encode "$work/clip.wav" "$out"
}

encode() {
  lame --quiet --noreplaygain -m m -b "$BITRATE" --resample "$LAME_RATE" \
    "$1" "$work/out.mp3"
  mv "$work/out.mp3" "$2"
}

# stale OUT SOURCE: true when OUT must be (re)built.
stale() {
  ((force)) || [[ ! -s $1 || $1 -ot $2 || $1 -ot $script ]]
}

built=0
skipped=0

for folder in "$here"/pub*/; do
  folder=${folder%/}
  case $(basename "$folder") in
    pub) first_voice=es; first_speed=140; first_line=1 ;;
    pub1) first_voice=cmn-latn-pinyin; first_speed=130; first_line=3 ;;
    *) echo "error: no voice settings for $folder" >&2; exit 1 ;;
  esac
  n=0
  while [[ -f $folder/$n.txt ]]; do
    txt=$folder/$n.txt
    mapfile -t lines < <(tr -d '\r' <"$txt")
    if ((${#lines[@]} < 3)); then
      echo "error: $txt needs three lines (first side, second side, pronunciation)" >&2
      exit 1
    fi
    if stale "$folder/$n.mp3" "$txt"; then
      first=${lines[first_line - 1]}
      if [[ $first_voice == cmn-latn-pinyin ]]; then
        first=$(pinyin_to_numbers <<<"$first")
      fi
      speak "$first" "$first_voice" "$first_speed" "$folder/$n.mp3"
      built=$((built + 1))
    else
      skipped=$((skipped + 1))
    fi
    if stale "$folder/${n}v.mp3" "$txt"; then
      speak "${lines[1]}" "$ENGLISH_VOICE" "$ENGLISH_SPEED" "$folder/${n}v.mp3"
      built=$((built + 1))
    else
      skipped=$((skipped + 1))
    fi
    n=$((n + 1))
  done
  echo "$(basename "$folder"): $n sentences"
done

if stale "$here/space.mp3" "$script"; then
  sox -R -D -n -r "$RATE" -c 1 -b 16 "$work/space.wav" trim 0 1.0
  encode "$work/space.wav" "$here/space.mp3"
  built=$((built + 1))
else
  skipped=$((skipped + 1))
fi

# Two soft partials of a C6 chime, quick rise and a long fade out.
if stale "$here/split.mp3" "$script"; then
  sox -R -D -n -r "$RATE" -c 1 -b 16 "$work/split.wav" \
    synth 0.25 sine 1046.5 synth 0.25 sine mix 1568 \
    fade q 0.01 0.25 0.22 norm -9
  encode "$work/split.wav" "$here/split.mp3"
  built=$((built + 1))
else
  skipped=$((skipped + 1))
fi

echo "clips built: $built, up to date: $skipped"
