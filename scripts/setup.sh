#!/usr/bin/env bash
# Installs every Debian package and npm module the project needs. Idempotent;
# run as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates
  libssh-dev libsqlite3-dev libssl-dev libcrypt-dev uuid-dev nlohmann-json3-dev libboost-dev
  libcurl4-openssl-dev libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libxtst-dev libx11-dev
  openssh-server openssh-client tmux zip unzip tar gzip sudo
  chromium xvfb xauth
  sshpass
  lintian appstream desktop-file-utils
  # The page's languages and the flags of its language list: CJK, then Thai,
  # Lao, Khmer and Devanagari, then colour emoji (the package depends on them too).
  fonts-noto-cjk fonts-noto-core fonts-noto-color-emoji
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The page needs Node.js 20 or later (Vite 8).
if ! command -v node >/dev/null || (( $(node -p 'process.versions.node.split(".")[0]') < 20 )); then
  if ! command -v node >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends nodejs npm
  fi
  if (( $(node -p 'process.versions.node.split(".")[0]') < 20 )); then
    echo "setup: Node.js $(node --version) is too old; the page needs Node.js 20 or later" >&2
    exit 1
  fi
fi
command -v npm >/dev/null || { apt-get install -y --no-install-recommends npm; }

# npm ci only when the lock file changed since the last install.
stamp=frontend/node_modules/.kelvor-lock
if [ ! -f "$stamp" ] || ! cmp -s frontend/package-lock.json "$stamp"; then
  (cd frontend && npm ci --no-audit --no-fund)
  cp frontend/package-lock.json "$stamp"
fi
