#!/usr/bin/env bash
# CPU of the running program over a while, from /proc/<pid>/stat:
#   bench/cpu_usage.sh BUILD_DIR [SECONDS] [ONLY]
# With ONLY, just the runs whose label contains it ("four devices").
# Runs on the offscreen platform: no device; the four simulated devices with
# the window hidden in the tray; a simulated keyboard in an animated effect
# (1) and in a streamed effect (30) with its page shown, and the same with the
# window hidden in the tray.
set -euo pipefail
build=${1:?build folder, e.g. build/release}
seconds=${2:-30}
only=${3:-}
halvorn="$build/src/app/halvorn"
halvornctl="$build/src/cli/halvornctl"
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# usage: measure LABEL [ENV...] -- ARGS
measure() {
  local label=$1; shift
  [[ -z $only || $label == *"$only"* ]] || return 0
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  env QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/run" "${envs[@]}" "$halvorn" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 5  # started, devices attached, window hidden where asked
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v label="$label" -v used="$((after - before))" -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-44s %6.2f %% of one core (%.2f s CPU in %d s)\n", label, 100 * used / hz / s, used / hz, s }'
}

mkdir -p "$work/run" && chmod 700 "$work/run"
measure "idle, no device" --
measure "four devices, hidden in the tray" HALVORN_HIDE_TO_TRAY_MS=3000 -- --simulate=keyboard,mouse,pad,headset
for effect in 1 30; do
  rm -rf "$work/state" "$work/data"; mkdir -p "$work/state"
  ctl=(env XDG_DATA_HOME="$work/data" "$halvornctl" --simulate=keyboard --sim-state="$work/state")
  if [ "$effect" = 30 ]; then
    # halvornctl does not set the effects that follow a source it lacks: the
    # profile gets the effect and the keyboard's block the host-drawn code,
    # as the lighting page leaves them.
    "${ctl[@]}" effect 1 >/dev/null
    sed -i 's/"SelectItem" : [0-9]*/"SelectItem" : 30/' "$work"/data/*/keyboard/2*.Json
    "${ctl[@]}" write-memory 1 fe >/dev/null
  else
    "${ctl[@]}" effect "$effect" >/dev/null
  fi
  measure "keyboard, effect $effect, page shown" -- --simulate=keyboard --sim-state="$work/state"
  measure "keyboard, effect $effect, hidden in the tray" HALVORN_HIDE_TO_TRAY_MS=3000 -- \
    --simulate=keyboard --sim-state="$work/state"
done
