#!/usr/bin/env bash
# Installs the build and test dependencies on Debian 12. Safe to run again: packages that are
# already installed are skipped, and apt is not touched at all when nothing is missing.
#   scripts/install-deps.sh          what building and testing need
#   scripts/install-deps.sh demo     and what scripts/server-demo.sh and the load test add (nginx,
#                                    a display's tools); nginx is installed without being started
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-httpserver-dev
  libqt6sql6-sqlite qcoro-qt6-dev libxlsxwriter-dev libsqlite3-dev libcups2-dev libfontconfig-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  xvfb xauth poppler-utils fonts-noto-core fonts-noto-color-emoji fonts-material-design-icons-iconfont
  libbenchmark-dev clang-format zlib1g-dev lld python3-openpyxl
  clang clang-14 libfuzzer-14-dev libclang-rt-14-dev
  cups cups-client cups-daemon
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  postgresql-15 postgresql-client-15 libpq-dev
)
if [ "${1:-}" = "demo" ]; then
  packages+=(nginx-light openssl curl xdotool imagemagick x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
# A package's service (nginx's) is not started by its installation: the demo runs its own.
guard=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  guard=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$guard" >/dev/null
  $SUDO chmod +x "$guard"
fi
status=0
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
if [ -n "$guard" ]; then $SUDO rm -f "$guard"; fi
exit "$status"
