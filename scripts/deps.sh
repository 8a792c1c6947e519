#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kestrova need.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqcustomplot-dev
  libgtest-dev
  fonts-liberation
  xvfb xauth
  clang-format-14 ccache
  desktop-file-utils appstream
  xdg-utils
  libsqlite3-dev sqlite3
  zlib1g-dev
  libssl-dev
  poppler-utils
  postgresql-15 libpq-dev
)
if [ "${KESTROVA_FUZZ:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
# scripts/package.sh: dpkg-shlibdeps for the package's dependencies, lintian to check it.
if [ "${KESTROVA_PACKAGE:-0}" = 1 ]; then
  packages+=(dpkg-dev lintian)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # Installing the server creates and starts a cluster unless createcluster.conf says not to
  # when postgresql-common arrives; the tests start their own (scripts/pg-test-cluster.sh).
  if ! dpkg-query -W -f='${Status}' postgresql-common 2>/dev/null | grep -q 'install ok installed'; then
    $SUDO mkdir -p /etc/postgresql-common
    echo 'create_main_cluster = false' | $SUDO tee /etc/postgresql-common/createcluster.conf >/dev/null
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
