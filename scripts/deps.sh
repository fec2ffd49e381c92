#!/bin/sh
# Installs what building and testing need on Debian 12 (run as root, or with sudo available).
set -eu
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
PACKAGES="build-essential cmake pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev
  libbrotli-dev nlohmann-json3-dev libgtest-dev libpng-dev zlib1g-dev libssl-dev ca-certificates openssl
  desktop-file-utils appstream xvfb openbox x11-utils xdotool wmctrl imagemagick webkit2gtk-driver dbus-daemon chromium python3"
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs npm"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund
fi
