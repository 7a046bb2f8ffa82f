#!/usr/bin/env bash
# The README's command-line recipes, run as written on this machine: the ffmpeg
# pipeline through standard input and output, and the GNU parallel recipe for an
# archive, with a list of machines that names only this one (two jobs), run twice
# as after an interruption.
#
#   readme-recipes.sh HUSHLET_RENDER VOICE_WAV
set -euo pipefail

renderer=$1
voice=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "readme-recipes: $*" >&2
    exit 1
}

# The commands below call hushlet-render by name, as the README does.
mkdir bin
ln -s "$renderer" bin/hushlet-render
export PATH="$work/bin:$PATH"
# GNU parallel's notice about citing it, once per user, is not a failure.
export PARALLEL=--will-cite HOME="$work"

# --- A video's sound through the renderer and back into a container.
ffmpeg -nostdin -v error -f lavfi -i color=c=black:s=64x64:r=25 -i "$voice" -shortest \
    -c:v libx264 -c:a aac episode.mp4
ffmpeg -nostdin -v error -i episode.mp4 -f wav - | hushlet-render - -o - 2>pipeline.txt \
    | ffmpeg -nostdin -v error -f wav -i - episode-deessed.m4a
in_length=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 episode.mp4)
out_length=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 episode-deessed.m4a)
awk -v a="$in_length" -v b="$out_length" 'BEGIN { d = a - b; exit !(d < 0.1 && d > -0.1) }' \
    || fail "the pipeline made $out_length s of $in_length s"
grep -q "loudness" pipeline.txt || fail "no summary on standard error: $(cat pipeline.txt)"

# --- An archive spread over the machines of machines.txt.
mkdir -p episodes/2023 episodes/2024
for i in 1 2 3; do
    ffmpeg -nostdin -v error -i "$voice" -af "volume=-$((i * 3))dB" -c:a libmp3lame -b:a 96k "episodes/2023/ep$i.mp3"
    ffmpeg -nostdin -v error -i "$voice" -af "volume=-$((i * 2))dB" -c:a libmp3lame -b:a 96k "episodes/2024/ep$i.mp3"
done
echo "2/:" >machines.txt

recipe() {
    find episodes -name '*.mp3' > episodes.txt
    parallel --sshloginfile machines.txt --workdir "$PWD" --jobs 100% \
        hushlet-render --jobs 1 --quiet --skip-existing --loudness -16 \
            --out-dir deessed/{//} --append-report deessed/report-{%}.jsonl {} \
        :::: episodes.txt
}

recipe >recipe.txt

# The same files rendered by one process per folder: the same bytes.
for year in 2023 2024; do
    hushlet-render --quiet --loudness -16 episodes/$year/*.mp3 --out-dir single/$year >/dev/null
    for i in 1 2 3; do
        cmp -s "deessed/episodes/$year/ep$i.wav" "single/$year/ep$i.wav" \
            || fail "deessed/episodes/$year/ep$i.wav is missing or differs from one process's output"
    done
done
[ "$(cat deessed/report-*.jsonl | wc -l)" -eq 6 ] || fail "the reports hold $(cat deessed/report-*.jsonl | wc -l) lines, not 6"

# Run again, as after an interruption: nothing is rendered again.
before=$(stat -c '%n %Y %s' deessed/episodes/*/*.wav)
sleep 1
recipe >again.txt
after=$(stat -c '%n %Y %s' deessed/episodes/*/*.wav)
[ "$before" = "$after" ] || fail "finished outputs were rendered again"
grep -c "is already there; left alone" again.txt | grep -qx 6 || fail "not every file was left alone: $(cat again.txt)"
[ "$(cat deessed/report-*.jsonl | wc -l)" -eq 6 ] || fail "files left alone were reported again"

echo "readme recipes: ok"
