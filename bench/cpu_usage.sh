#!/usr/bin/env bash
# CPU of the running program over a while, from /proc/<pid>/stat:
#   bench/cpu_usage.sh BUILD_DIR [SECONDS] [ONLY] [EFFECTS]
# With ONLY, just the runs whose label contains it ("four devices", "tray").
# EFFECTS: the keyboard effects to run, as "1,29,30", "1-30" or "all"
# (1-30); "1,30" unless given, "none" for none. Effect 29 (music) runs with
# noise playing into the run's own sound server, at MUSIC_VOLUME (pacat's
# scale, 65536 full; 8000 unless set): loud noise lights every bar, so few
# frames differ; quieter noise keeps the bars moving.
# Runs on the offscreen platform: no device; the four simulated devices with
# the window hidden in the tray; the same while a sound server of the run's
# own plays noise (the program captures it and makes its spectra); the
# simulated mouse's page; then, per effect, a simulated keyboard in
# that effect with its page shown for SECONDS, and the same process for
# SECONDS more once the window has gone to the tray.
set -euo pipefail
build=${1:?build folder, e.g. build/release}
seconds=${2:-30}
only=${3:-}
effects=${4:-1,30}
halvorn="$build/src/app/halvorn"
halvornctl="$build/src/cli/halvornctl"
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
pulse_pids=()
trap 'kill "${pulse_pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

startup=5   # started, devices attached, window hidden where asked
settle=2    # after the window went to the tray

wanted() { [[ -z $only || $1 == *"$only"* ]]; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
report() {  # LABEL TICKS_USED
  awk -v label="$1" -v used="$2" -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-44s %6.2f %% of one core (%.2f s CPU in %d s)\n", label, 100 * used / hz / s, used / hz, s }'
}
start() {  # ENV... -- ARGS; sets pid
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  env QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/run" "${envs[@]}" "$halvorn" "$@" >/dev/null 2>&1 &
  pid=$!
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; }
window() {  # LABEL: CPU over the next SECONDS
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  report "$1" "$((after - before))"
}

# usage: measure LABEL [ENV...] -- ARGS
measure() {
  local label=$1; shift
  wanted "$label" || return 0
  start "$@"
  sleep "$startup"
  window "$label"
  stop
}

effect_list() {
  case $effects in
    none) ;;
    all) seq 1 30 ;;
    *) tr ',' '\n' <<<"$effects" | while IFS=- read -r first last; do seq "$first" "${last:-$first}"; done ;;
  esac
}

# The keyboard's state and profile in the given effect.
prepare_effect() {
  local effect=$1
  rm -rf "$work/state" "$work/data"; mkdir -p "$work/state"
  local ctl=(env XDG_DATA_HOME="$work/data" "$halvornctl" --simulate=keyboard --sim-state="$work/state")
  if ! "${ctl[@]}" effect "$effect" >/dev/null 2>&1; then
    # halvornctl does not set the effects that follow a source it lacks or
    # that the menu does not offer: the profile gets the effect and the
    # keyboard's block the code that leaves the program's effect alone, as
    # the lighting page leaves them.
    "${ctl[@]}" effect 1 >/dev/null
    sed -i "s/\"SelectItem\" : [0-9]*/\"SelectItem\" : $effect/" "$work"/data/*/keyboard/2*.Json
    "${ctl[@]}" write-memory 1 fe >/dev/null
  fi
}

# A PulseAudio server of the run's own with a null output, and noise played
# into it as loud as music: the program hears a packet every 10 ms.
start_music() {
  local dir="$work/pulse"
  mkdir -p "$dir" && chmod 700 "$dir"
  printf '%s\n' "load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    "load-module module-null-sink sink_name=music rate=48000 channels=2" "set-default-sink music" >"$dir/server.pa"
  env HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir" DISPLAY= pulseaudio -n -F "$dir/server.pa" \
    --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no >/dev/null 2>&1 &
  pulse_pids+=($!)
  for _ in $(seq 100); do [ -S "$dir/native" ] && break; sleep 0.1; done
  pacat -s "unix:$dir/native" --raw --format=s16le --rate=48000 --channels=2 --volume=${MUSIC_VOLUME:-8000} </dev/urandom &
  pulse_pids+=($!)
  music_server="unix:$dir/native"
}

mkdir -p "$work/run" && chmod 700 "$work/run"
measure "idle, no device" --
measure "four devices, hidden in the tray" HALVORN_HIDE_TO_TRAY_MS=3000 -- --simulate=keyboard,mouse,pad,headset
if wanted "music playing, four devices, hidden in the tray"; then
  start_music
  measure "music playing, four devices, hidden in the tray" PULSE_SERVER="$music_server" HALVORN_HIDE_TO_TRAY_MS=3000 \
    -- --simulate=keyboard,mouse,pad,headset
fi
# The mouse's page previews its default wave.
measure "mouse, wave, page shown" -- --simulate=mouse
for effect in $(effect_list); do
  shown="keyboard, effect $effect, page shown"
  tray="keyboard, effect $effect, hidden in the tray"
  wanted "$shown" || wanted "$tray" || continue
  prepare_effect "$effect"
  # The music effect hears the run's own sound server playing noise.
  music_env=()
  if [ "$effect" = 29 ]; then
    [ -n "${music_server:-}" ] || start_music
    music_env=(PULSE_SERVER="$music_server")
  fi
  # One process: shown first, then in the tray.
  hide_ms=$(((startup + seconds) * 1000 + 200))
  start HALVORN_HIDE_TO_TRAY_MS=$hide_ms "${music_env[@]}" -- --simulate=keyboard --sim-state="$work/state"
  sleep "$startup"
  if wanted "$shown"; then window "$shown"; else sleep "$seconds"; fi
  sleep "$settle"
  if wanted "$tray"; then window "$tray"; fi
  stop
done
