#!/usr/bin/env bash
# Installs what building and running the scoreboard needs on Debian 12, and nothing when all is there.
set -euo pipefail

pkgs=(g++ cmake ninja-build pkg-config ccache lld qt6-base-dev qt6-qpa-plugins qt6-httpserver-dev
      qt6-websockets-dev libqrencode-dev libmosquitto-dev libgl-dev libxss-dev fonts-noto-cjk
      fonts-wqy-microhei
      qt6-translations-l10n "$@")

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
