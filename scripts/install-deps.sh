#!/usr/bin/env bash
# Installs the Debian 12 packages that Pennora builds, runs and tests with. Idempotent.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    python3
    qt6-base-dev libgl-dev
    qcoro-qt6-dev
    libqt6sql6-sqlite libqt6sql6-psql postgresql
    qtkeychain-qt6-dev
    qt6-charts-dev libqt6opengl6-dev
    qt6-svg-dev
    qt6-translations-l10n
    qt6-httpserver-dev
    libquazip1-qt6-dev
    libbenchmark-dev
    clang-16 libclang-rt-16-dev llvm-16
    fonts-wqy-microhei fonts-noto-color-emoji
    qt6-qpa-plugins xvfb xauth
    appstream desktop-file-utils dpkg-dev file
    openssl
    systemd
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything is installed"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
