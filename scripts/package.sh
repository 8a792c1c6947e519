#!/usr/bin/env bash
# Builds Kestrova in Release (build-package/, installed under /usr) and makes its Debian
# package with CPack; checks the desktop entry, the AppStream metainfo and the package
# (lintian, no errors allowed). The package's path is the last line printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-package"

KESTROVA_PACKAGE=1 "$root/scripts/deps.sh"
. "$root/scripts/compiler-launcher.sh"
# Debian's build flags, hardening included, as a Debian package build would take them.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# CPack installs without building everything first: only the programs go into the package.
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
# The package holds the window and the command line: no tests, no emulator.
cmake --build "$dir" -j"$(nproc)" --target kestrova kestrova-cli

desktop-file-validate "$root/desktop/cz.kestrova.Kestrova.desktop"
appstreamcli validate --no-net "$root/desktop/cz.kestrova.Kestrova.metainfo.xml" >&2

rm -f "$dir"/kestrova_*.deb
(cd "$dir" && cpack -G DEB >&2)
package="$(ls "$dir"/kestrova_*.deb)"
lintian --fail-on error "$package" >&2
echo "$package"
