#!/usr/bin/env bash
# Makes the game's 75 sound assets in assets/sounds/ (OGG Vorbis, mono,
# 22050 Hz) from Debian's sox (libsox-fmt-all) and espeak-ng:
#   - effects: synthesised tones, chimes, pops, swooshes and coin clinks, all in
#     C major so that they sit together with the music;
#   - the letter sounds rest on C (pitch 1.0 = C5), so the game's letter scale
#     C4 D4 E4 F4 G4 A4 C5 (pitch 1 … 2) plays C5 … C6;
#   - two short music tracks, a level-complete tune and jingles, sequenced
#     here note by note;
#   - the voice lines and tutorial lines, spoken by espeak-ng.
# Every asset is normalised to a fixed peak (effects and voice -3 dBFS, music
# -6 dBFS) so nothing clips; the game's event levels set the balance.
#
#   tools/sounds/make_sounds.sh [output folder]   (default: assets/sounds)
#
# The committed files are what the game plays; this script only remakes them.
set -euo pipefail
command -v sox >/dev/null || { echo "make_sounds: sox is missing (apt-get install sox libsox-fmt-all)" >&2; exit 1; }
command -v espeak-ng >/dev/null || { echo "make_sounds: espeak-ng is missing (apt-get install espeak-ng)" >&2; exit 1; }

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
OUT="${1:-$ROOT/assets/sounds}"
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

SR=22050
FMT=(-r $SR -c 1 -e floating-point -b 32)   # work files: float, so sums never clip
SFX_Q=1       # Vorbis quality for effects and voice
MUSIC_Q=2     # and for music
export LC_ALL=C

# Repeatable mode: noise and dither use a fixed seed, so a rerun makes the same files.
sox() { command sox -R "$@"; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# --- instruments: <out.wav> <seconds> <semitones from A4> -------------------
# A plucked string with a soft top.
pluck() { sox -n "${FMT[@]}" "$1" synth "$2" pluck "%$3" lowpass 3500 fade l 0.003 "$2" "$(calc "$2*0.8")"; }
# A marimba-like bar: a sine and a faint octave that dies away sooner.
mallet() {
  sox -n "${FMT[@]}" "$TMP/m1.wav" synth "$2" sine "%$3" fade l 0.002 "$2" "$2"
  local d2; d2=$(calc "$2*0.4")
  sox -n "${FMT[@]}" "$TMP/m2.wav" synth "$d2" sine "%$(calc "$3+12")" fade l 0.002 "$d2" "$d2"
  sox -m -v 0.75 "$TMP/m1.wav" -v 0.2 "$TMP/m2.wav" "$1"
}
# A bell: the fundamental, an inharmonic partial and a shimmer, long decay.
bell() {
  sox -n "${FMT[@]}" "$TMP/b1.wav" synth "$2" sine "%$3" fade l 0.002 "$2" "$2"
  local d2 d3; d2=$(calc "$2*0.5"); d3=$(calc "$2*0.25")
  sox -n "${FMT[@]}" "$TMP/b2.wav" synth "$d2" sine "%$(calc "$3+17.6")" fade l 0.001 "$d2" "$d2"
  sox -n "${FMT[@]}" "$TMP/b3.wav" synth "$d3" sine "%$(calc "$3+24")" fade l 0.001 "$d3" "$d3"
  sox -m -v 0.65 "$TMP/b1.wav" -v 0.23 "$TMP/b2.wav" -v 0.1 "$TMP/b3.wav" "$1"
}
# A soft pad: a sine and a fifth with slow attack and release.
pad() {
  sox -n "${FMT[@]}" "$1" synth "$2" sine "%$3" synth sine mix "%$(calc "$3+7")" \
    lowpass 1500 fade h "$(calc "$2*0.25")" "$2" "$(calc "$2*0.35")"
}
# A round bass: a triangle wave with a gentle decay.
bass() { sox -n "${FMT[@]}" "$1" synth "$2" triangle "%$3" lowpass 700 fade h 0.01 "$2" "$(calc "$2*0.6")"; }

# seq <out.wav> "<start> <seconds> <semitones> <instrument> <gain dB>" ...
# Renders every note and mixes them at their start times (sox -m scales each
# input by 1/n, so the sum cannot clip; finish() sets the level afterwards).
seq() {
  local out=$1; shift
  local inputs=() i=0 t d s inst g
  for ev in "$@"; do
    read -r t d s inst g <<<"$ev"
    "$inst" "$TMP/n$i.wav" "$d" "$s"
    sox "$TMP/n$i.wav" "$TMP/p$i.wav" gain "$g" pad "$t"
    inputs+=("$TMP/p$i.wav")
    i=$((i + 1))
  done
  if [ "$i" -eq 1 ]; then cp "$TMP/p0.wav" "$out"; else sox -m "${inputs[@]}" "$out"; fi
  rm -f "$TMP"/n*.wav "$TMP"/p*.wav
}

# finish <work.wav> <name> <peak dBFS> <quality> [effects...]: normalise, encode.
finish() {
  local in=$1 name=$2 peak=$3 q=$4; shift 4
  sox "$in" "$TMP/fx.wav" gain -n -12 "$@"
  sox "$TMP/fx.wav" -r $SR -c 1 -C "$q" "$OUT/$name.ogg" gain -n "$peak"
}
sfx() { local in=$1 name=$2; shift 2; finish "$in" "$name" -3 $SFX_Q "$@"; }

# --- music ------------------------------------------------------------------
# Arpeggio tones per chord (semitones from A4) and the chord's bass root.
declare -A ARP=( [C]="-9 -5 -2 3" [Am]="-12 -9 -5 0" [F]="-16 -12 -9 -4" [G]="-14 -10 -7 -2"
                 [Dm]="-19 -16 -12 -7" [Em]="-17 -14 -10 -5" )
declare -A ROOT=( [C]=-33 [Am]=-36 [F]=-28 [G]=-26 [Dm]=-31 [Em]=-29 )

# song <out> <beat seconds> <arp instrument> <arp pattern> <chords> <melody>
#   chords: one per bar (4 beats); melody: "beat:semitones:beats" items.
song() {
  local out=$1 beat=$2 inst=$3 pattern=$4 chords=$5 melody=$6
  local evs=() bar=0 c k idx tones t
  for c in $chords; do
    read -r -a tones <<<"${ARP[$c]}"
    k=0
    for idx in $pattern; do
      t=$(calc "($bar*4 + $k*0.5) * $beat")
      evs+=("$t $(calc "$beat*1.6") ${tones[$idx]} $inst -13")
      k=$((k + 1))
    done
    evs+=("$(calc "$bar*4*$beat") $(calc "$beat*2") ${ROOT[$c]} bass -9")
    evs+=("$(calc "($bar*4+2)*$beat") $(calc "$beat*2") ${ROOT[$c]} bass -11")
    evs+=("$(calc "$bar*4*$beat") $(calc "$beat*4.4") ${tones[0]} pad -22")
    bar=$((bar + 1))
  done
  local m b s n
  for m in $melody; do
    IFS=: read -r b s n <<<"$m"
    evs+=("$(calc "$b*$beat") $(calc "$n*$beat + 0.8") $s bell -10")
  done
  # A closing chord so the track ends at rest.
  read -r -a tones <<<"${ARP[C]}"
  for s in "${tones[@]}"; do evs+=("$(calc "$bar*4*$beat") 2.5 $s $inst -14"); done
  evs+=("$(calc "$bar*4*$beat") 3 ${ROOT[C]} bass -9")
  seq "$TMP/song.wav" "${evs[@]}"
  finish "$TMP/song.wav" "$out" -6 $MUSIC_Q highpass 40 reverb 35 50 60
}

echo "make_sounds: music" >&2
song music_main_01 0.6 pluck "0 2 3 2 1 2 3 2" "C Am F G C Am F G" \
  "0:7:2 2:10:2 4:7:2 6:3:2 8:0:2 10:3:2 12:5:2 14:2:2 16:7:1 17:10:1 18:15:2 20:12:2 22:7:2 24:8:2 26:12:2 28:10:2 30:5:1 31:2:1"
song music_main_02 0.55 mallet "0 1 2 3 2 1 2 1" "Am F C G Am F G G" \
  "0:12:3 3:10:1 4:8:2 6:7:2 8:7:3 11:5:1 12:3:4 16:12:2 18:15:2 20:12:2 22:8:2 24:10:3 27:7:1 28:5:2 30:2:2"
song music_complete_level 0.75 mallet "0 1 2 3 3 2 1 2" "C F G C" \
  "0:15:2 2:10:2 4:12:2 6:8:2 8:14:2 10:10:2 12:15:4"

# --- jingles ----------------------------------------------------------------
echo "make_sounds: jingles and effects" >&2
seq "$TMP/w.wav" "0 1.2 3 bell -6" "0.09 1.2 7 bell -6" "0.18 1.4 10 bell -5" "0 1.6 -9 pad -16"
sfx "$TMP/w.wav" level_intro reverb 40
seq "$TMP/w.wav" "0 0.5 3 pluck -6" "0.15 0.5 7 pluck -6" "0.3 0.5 10 pluck -6" "0.45 2.2 15 bell -4" \
  "0.45 2.2 3 pluck -8" "0.45 2.2 7 pluck -8" "0.45 2.4 -21 bass -8" "0.45 2.4 -9 pad -14"
sfx "$TMP/w.wav" level_outro reverb 45
seq "$TMP/w.wav" "0 0.4 -2 pluck -6" "0.12 0.4 3 pluck -6" "0.24 0.4 7 pluck -6" "0.36 0.4 10 pluck -6" \
  "0.5 0.5 8 pluck -6" "0.62 0.5 12 pluck -6" "0.74 0.5 15 pluck -6" "0.9 2.8 15 bell -4" "0.9 2.8 22 bell -10" \
  "0.9 2.8 3 pluck -8" "0.9 2.8 7 pluck -8" "0.9 3 -21 bass -8" "0.9 3 -9 pad -12"
sfx "$TMP/w.wav" level_outro_finale reverb 50

# --- rewards ----------------------------------------------------------------
evs=(); for i in 0 1 2 3 4 5 6 7 8 9; do
  s=(3 5 7 10 12 15 17 19 22 24); evs+=("$(calc "$i*0.06") 0.9 ${s[$i]} bell -8"); done
seq "$TMP/w.wav" "${evs[@]}"; sfx "$TMP/w.wav" gift_flourish reverb 50
seq "$TMP/w.wav" "0 1.2 3 bell -6" "0 1.2 7 bell -8" "0 1.2 10 bell -8" "0.1 1.1 15 bell -8"
sfx "$TMP/w.wav" gift_get reverb 40
seq "$TMP/w.wav" "0 0.5 10 bell -6" "0.07 0.5 15 bell -6" "0.14 0.7 19 bell -6"
sfx "$TMP/w.wav" bonus_word reverb 40
seq "$TMP/w.wav" "0 0.6 22 bell -6" "0.05 0.6 27 bell -8"
sfx "$TMP/w.wav" get_gem reverb 35
seq "$TMP/w.wav" "0 0.25 15 mallet -6" "0.03 0.2 22 bell -12"
sfx "$TMP/w.wav" gem_land
sox -n "${FMT[@]}" "$TMP/w.wav" synth 1.0 sine 330:1320 tremolo 12 40 fade h 0.05 1.0 0.3
seq "$TMP/w2.wav" "0.85 0.6 15 bell -6"
sox -m -v 0.35 "$TMP/w.wav" -v 0.6 "$TMP/w2.wav" "$TMP/w3.wav"; sfx "$TMP/w3.wav" brain_power_fill reverb 30
seq "$TMP/w.wav" "0 0.18 3 mallet -6" "0.08 0.18 7 mallet -6" "0.16 0.18 10 mallet -6" "0.24 0.3 15 mallet -6"
sfx "$TMP/w.wav" gift_bar_fill
for n in 1 2 3; do
  s=(0 15 19 22); seq "$TMP/w.wav" "0 0.7 ${s[$n]} bell -6" "0.06 0.6 $((${s[$n]} + 7)) bell -12"
  sfx "$TMP/w.wav" "activate_star_0$n" reverb 35
  seq "$TMP/w.wav" "0 1.0 $((${s[$n]} - 12)) bell -6" "0.05 1.0 $((${s[$n]} - 8)) bell -8" \
    "0.1 1.0 $((${s[$n]} - 5)) bell -8" "0.15 1.1 ${s[$n]} bell -6"
  sfx "$TMP/w.wav" "get_star_0$n" reverb 45
done
# Word matches climb the pentatonic scale with the combo.
m=(0 3 5 7 10 12 15)
for n in 1 2 3 4 5 6; do
  s=${m[$n]}
  seq "$TMP/w.wav" "0 0.5 $((s - 12)) pluck -6" "0 0.7 $s bell -6" "0.06 0.6 $((s + 7)) bell -12"
  sfx "$TMP/w.wav" "match_word_0$n" reverb 35
done

# --- coins ------------------------------------------------------------------
sox -n "${FMT[@]}" "$TMP/w.wav" synth 0.35 pinknoise gain -6 highpass 1500 lowpass 6000 fade q 0.15 0.35 0.2
seq "$TMP/w2.wav" "0.05 0.35 27 bell -8" "0.12 0.35 31 bell -10"
sox -m -v 0.3 "$TMP/w.wav" -v 0.6 "$TMP/w2.wav" "$TMP/w3.wav"; sfx "$TMP/w3.wav" coin_launch
c=(0 34 36 33 38)
for n in 1 2 3 4; do
  s=${c[$n]}
  sox -n "${FMT[@]}" "$TMP/a.wav" synth 0.3 sine "%$s" fade l 0.001 0.3 0.3
  sox -n "${FMT[@]}" "$TMP/b.wav" synth 0.3 sine "%$(calc "$s+4.2")" fade l 0.001 0.3 0.2
  sox -n "${FMT[@]}" "$TMP/c.wav" synth 0.02 whitenoise gain -6 highpass 3000 fade l 0 0.02 0.02
  sox -m -v 0.5 "$TMP/a.wav" -v 0.3 "$TMP/b.wav" -v 0.15 "$TMP/c.wav" "$TMP/w.wav"
  sfx "$TMP/w.wav" "coin_land_0$n" reverb 20
done

# --- power-ups --------------------------------------------------------------
sox -n "${FMT[@]}" "$TMP/a.wav" synth 0.7 whitenoise gain -6 bandpass 2500 1500 tremolo 35 80 fade l 0.005 0.7 0.6
sox -n "${FMT[@]}" "$TMP/b.wav" synth 0.7 sawtooth 1800:200 lowpass 2500 fade l 0.005 0.7 0.6
sox -m -v 0.55 "$TMP/a.wav" -v 0.35 "$TMP/b.wav" "$TMP/w.wav"; sfx "$TMP/w.wav" powerup_lightning reverb 40
seq "$TMP/w.wav" "0 0.9 7 bell -6" "0.08 0.9 14 bell -8" "0.16 1.0 19 bell -10"
sfx "$TMP/w.wav" powerup_lightbulb reverb 40
sox -n "${FMT[@]}" "$TMP/a.wav" synth 0.35 pinknoise gain -6 bandpass 1200 900 fade h 0.2 0.35 0.15
sox -n "${FMT[@]}" "$TMP/b.wav" synth 0.15 sine 180:60 fade l 0.001 0.15 0.15 pad 0.3
sox -m -v 0.45 "$TMP/a.wav" -v 0.5 "$TMP/b.wav" "$TMP/w.wav"; sfx "$TMP/w.wav" powerup_bow reverb 25

# --- buttons, pops and letters -----------------------------------------------
sox -n "${FMT[@]}" "$TMP/w.wav" synth 0.07 sine 900:500 fade l 0.001 0.07 0.06
sfx "$TMP/w.wav" button_down
sox -n "${FMT[@]}" "$TMP/w.wav" synth 0.13 sine 320:960 fade h 0.005 0.13 0.09
sfx "$TMP/w.wav" button_pop_in reverb 20
sox -n "${FMT[@]}" "$TMP/w.wav" synth 0.11 sine 260:620 lowpass 1500 fade h 0.01 0.11 0.08
sfx "$TMP/w.wav" soft_pop_in
seq "$TMP/w.wav" "0 0.32 3 mallet -6" "0 0.2 15 bell -16"
sfx "$TMP/w.wav" select_letter
seq "$TMP/w.wav" "0 0.25 -9 mallet -6"
sfx "$TMP/w.wav" deselect_letter lowpass 2500

# --- guesses ----------------------------------------------------------------
seq "$TMP/w.wav" "0 0.22 -5 mallet -6" "0.14 0.35 -10 mallet -6"
sox "$TMP/w.wav" "$TMP/w2.wav" gain -n -6 overdrive 4 lowpass 1800; sfx "$TMP/w2.wav" incorrect_guess
seq "$TMP/w.wav" "0 0.15 -2 mallet -6" "0.12 0.2 -2 mallet -8"
sfx "$TMP/w.wav" repeat_guess lowpass 2500
sox -n "${FMT[@]}" "$TMP/w.wav" synth 0.15 sine 220:110 fade l 0.002 0.15 0.14
sfx "$TMP/w.wav" no_guess lowpass 1200

# --- voice ------------------------------------------------------------------
echo "make_sounds: voice lines" >&2
# say <name> <text> <pitch 0-99> <words per minute>
say() {
  espeak-ng -v en-us+f3 -p "$3" -s "$4" -a 150 -w "$TMP/v.wav" "$2"
  sox "$TMP/v.wav" "${FMT[@]}" "$TMP/w.wav" gain -n -10 highpass 90 lowpass 7000 reverb 15 50 30 pad 0.02 0.05
  finish "$TMP/w.wav" "$1" -3 $SFX_Q
}
say vo_l1_good_job "Good job!" 50 150
say vo_l1_good "Good!" 50 150
say vo_l1_nice "Nice!" 52 150
say vo_l2_awesome "Awesome!" 56 155
say vo_l2_great "Great!" 56 155
say vo_l2_impressive "Impressive!" 56 155
say vo_l3_marvelous "Marvelous!" 60 160
say vo_l3_well_done "Well done!" 60 160
say vo_l3_wow "Wow!" 62 150
say vo_l4_amazing "Amazing!" 64 160
say vo_l4_awesome "Awesome!" 66 165
say vo_l4_fabulous "Fabulous!" 64 160
say vo_l5_beautiful "Beautiful!" 68 165
say vo_l5_incredible "Incredible!" 68 165
say vo_l5_outstanding "Outstanding!" 68 165
say vo_l5_stunning "Stunning!" 70 165
say vo_l5_wonderful "Wonderful!" 68 165
say vo_l6_astounding "Astounding!" 72 170
say vo_l6_exceptional "Exceptional!" 72 170
say vo_l6_exquisite "Exquisite!" 72 170
say vo_l6_extraordinary "Extraordinary!" 72 170
say vo_l6_perfect "Perfect!" 75 165
say vo_l6_phenomenal "Phenomenal!" 72 170
say vo_l6_spectacular "Spectacular!" 74 170
say vo_l6_unbelievable "Unbelievable!" 74 170
say vo_tutorial_word_tip "Swipe across the letters to spell own!" 50 150
say vo_tutorial_word_pit "You can type, too! Press W, O, N on your keyboard, then Enter." 50 150
say vo_tutorial_lightning "The lightning reveals letters all over the board." 50 150
say vo_tutorial_bullseye "Tap the target, then tap any tile to reveal it." 50 150
say vo_tutorial_bonus_word "Words that are not on the board are bonus words. They earn you coins." 50 150
say vo_tutorial_ads "Watch a short video to earn free coins." 50 150
say vo_tutorial_hint "Stuck? Tap the light bulb to reveal a letter." 50 150
say vo_tutorial_shuffle "Tap shuffle to mix up the letters." 50 150
say vo_tutorial_tile "Tap a tile to see what goes there." 50 150
say vo_tutorial_next "Level done! Tap the button to play the next one." 50 150
say vo_tutorial_daily "The daily puzzle is open! A new one every day, with gems to collect." 50 150
say vo_tutorial_gems "Spell the gem word to collect the gems on its tiles!" 50 150

count=$(find "$OUT" -maxdepth 1 -name '*.ogg' | wc -l)
echo "make_sounds: $count assets in $OUT ($(du -sh "$OUT" | cut -f1))" >&2
