#!/usr/bin/env bash
# Remakes assets/Icon/splash.mp4, the about screen's header video, from the application's logo:
# the white disc with the teal "V" fades in over the teal field, then the wordmark follows. Silent (no audio
# track), 3 seconds, H.264 in MP4 so that the stock GStreamer plugins play it.
# Needs ffmpeg on the developer's machine only (apt-get install ffmpeg); the build and the
# program never run it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
font="$here/assets/fonts/Tajawal-Bold.ttf"
out="$here/assets/Icon/splash.mp4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The logo: a white disc with the teal "V".
ffmpeg -loglevel error -y -f lavfi -i "color=c=white:s=240x240,format=rgba" -frames:v 1 \
  -vf "geq=r='255':g='255':b='255':a='if(lt(hypot(X-119.5,Y-119.5),118),255,0)',
       drawtext=fontfile=$font:text=V:fontsize=190:fontcolor=0x009688:x=(w-text_w)/2:y=(h-text_h)/2-8" \
  "$work/logo.png"

# The video: the logo fades in, the wordmark fades in beside it.
ffmpeg -loglevel error -y \
  -f lavfi -i "color=c=0x009688:s=1280x440:r=25:d=3" \
  -loop 1 -framerate 25 -t 3 -i "$work/logo.png" \
  -filter_complex "
    [1:v]format=rgba,fade=in:st=0:d=0.8:alpha=1[logo];
    [0:v][logo]overlay=x=(W-w)/2-190:y=(H-h)/2[v1];
    [v1]drawtext=fontfile=$font:text=Velto:fontsize=150:fontcolor=white:
        x=(w-text_w)/2+150:y=(h-text_h)/2-10:alpha='clip((t-0.8)/0.7,0,1)'[v]" \
  -map "[v]" -an -c:v libx264 -profile:v main -pix_fmt yuv420p -crf 30 -preset veryslow \
  -movflags +faststart "$out"

ls -l "$out"
