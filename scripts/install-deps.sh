#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12. Safe to run again.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=(
  cmake ninja-build g++ pkg-config git ca-certificates xauth xvfb
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev qt6-5compat-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects qml6-module-qttest
  qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-models qml6-module-qtqml
  libqt6svg6 qt6-qpa-plugins qt6-wayland
  qcoro-qt6-dev libssl-dev openssl libboost-dev nlohmann-json3-dev libqrencode-dev libffmpegthumbnailer-dev libglib2.0-dev
  dbus zbar-tools python3
  # the window read over the accessibility bus
  at-spi2-core python3-pyatspi
  clang libclang-rt-dev
  dbus qt6-image-formats-plugins
  # cross-compiler for the Windows half of the platform layer; ffmpeg and vips for tests and benchmarks
  g++-mingw-w64-x86-64-posix ffmpeg libvips-tools
  # the Debian package and its checks; Wine runs the Windows half's test program
  dpkg-dev file lintian desktop-file-utils appstream wine64
  # a headless Wayland compositor for the Wayland start test
  weston
  # bench/idle_cost.py: another window to make active, and the keys to activate it
  x11-apps xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Fonts come from the npm registry's fontsource packages, one file a weight (Qt 6.4 draws a
# variable font only at its default instance), copied where the program loads them.
fonts="$here/assets/fonts"
bricolage_weights=(200 300 400 500 600 700 800)
jbmono_weights=(400 500 600 700 800)
fonts_missing=0
for w in "${bricolage_weights[@]}"; do [ -f "$fonts/Bricolage-$w.woff2" ] || fonts_missing=1; done
for w in "${jbmono_weights[@]}"; do [ -f "$fonts/JBMono-$w.woff2" ] || fonts_missing=1; done
if [ "$fonts_missing" -eq 1 ]; then
  command -v npm >/dev/null || DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq npm
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent @fontsource/bricolage-grotesque @fontsource/jetbrains-mono >/dev/null)
  for t in "$work"/*.tgz; do tar -xzf "$t" -C "$work" --one-top-level="$(basename "$t" .tgz)"; done
  mkdir -p "$fonts"
  for w in "${bricolage_weights[@]}"; do
    cp "$(find "$work"/*bricolage* -name "bricolage-grotesque-latin-$w-normal.woff2" | head -n 1)" "$fonts/Bricolage-$w.woff2"
  done
  for w in "${jbmono_weights[@]}"; do
    cp "$(find "$work"/*jetbrains* -name "jetbrains-mono-latin-$w-normal.woff2" | head -n 1)" "$fonts/JBMono-$w.woff2"
  done
fi
