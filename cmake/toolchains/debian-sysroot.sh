#!/usr/bin/env bash
# Unpacks Debian packages of another architecture, and everything they depend on, into a private sysroot,
# leaving the host's packages alone: apt works from a state of its own (package lists, cache, an empty
# dpkg status) over the host's sources, apt-get download fetches the packages and dpkg-deb -x unpacks
# them. A sysroot already made for the same architecture and packages is kept.
#
#   debian-sysroot.sh ARCH SYSROOT PACKAGE...
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 ARCH SYSROOT PACKAGE..." >&2
  exit 2
fi
arch=$1
root=$2
shift 2

stamp="$root/.packages"
wanted="$arch $*"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi
for tool in apt-get apt-cache dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is needed (Debian's apt and dpkg)" >&2; exit 1; }
done

state="$root.apt"
rm -rf "$root" "$state"
mkdir -p "$root" "$state/lists/partial" "$state/cache/archives/partial" "$state/debs"
: > "$state/status"
apt_options=(
  -o "APT::Architecture=$arch" -o "APT::Architectures=$arch"
  -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
  -o "Dir::Cache=$state/cache" -o "APT::Sandbox::User=$(id -un)"
)

echo "== $arch sysroot in $root: $*"
apt-get "${apt_options[@]}" -qq update
# The packages and, recursively, what they depend on (virtual packages, shown as <name>, are left out:
# their providers are listed on their own).
mapfile -t closure < <(apt-cache "${apt_options[@]}" depends --recurse --no-recommends --no-suggests \
  --no-conflicts --no-breaks --no-replaces --no-enhances "$@" | grep -v -e '^ ' -e '^<' | sort -u)
(cd "$state/debs" && apt-get "${apt_options[@]}" -qq download "${closure[@]}")
for deb in "$state/debs"/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
rm -rf "$state"
echo "$wanted" > "$stamp"
echo "== $arch sysroot: ${#closure[@]} packages unpacked"
