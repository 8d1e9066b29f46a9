#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those missing.
# Idempotent and quiet: prints one line when it installs anything.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format clang-tidy libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev libqt6websockets6 qt6-svg-dev qt6-shadertools-dev qt6-tools-dev qt6-l10n-tools
  qt6-webengine-dev qcoro-qt6-dev libgl-dev libssl-dev libsqlite3-dev openssl sqlite3
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qt-labs-qmlmodels qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs
  qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
  xvfb xauth dbus dbus-x11 dunst trayer procps fontconfig fonts-thai-tlwg fonts-noto-color-emoji
  xdg-desktop-portal xdg-desktop-portal-gtk dconf-service dconf-gsettings-backend gsettings-desktop-schemas libglib2.0-bin
  rabbitmq-server erlang-base
  librlottie-dev libmd4c-dev libcanberra-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  dpkg-dev file lintian desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "deps: installing ${#missing[@]} package(s): ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
