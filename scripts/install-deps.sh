#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and the W3C's HTML checker (vnu-jar, from the npm registry, at a pinned
# version) under build/tools.
set -euo pipefail
cd "$(dirname "$0")/.."
vnu_version=26.10.12

packages=(cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64 wine wine64 clang libclang-rt-14-dev unzip locales chromium icoutils
  tidy default-jre-headless)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
# A machine may have Node.js and npm of its own, which Debian's npm would
# conflict with.
command -v npm >/dev/null || packages+=(npm)

install_checker() {
  local jar=build/tools/node_modules/vnu-jar/build/dist/vnu.jar
  [ -f "$jar" ] && grep -qx "$vnu_version" build/tools/vnu-version 2>/dev/null && return 0
  echo "installing the HTML checker vnu-jar $vnu_version"
  mkdir -p build/tools
  npm install --silent --no-audit --no-fund --prefix build/tools "vnu-jar@$vnu_version" >/dev/null
  echo "$vnu_version" >build/tools/vnu-version
}

# The tests run the Windows program under Wine in a Japanese locale, whose
# file names Wine can map only where the system has that locale.
need_locale=false
locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' || need_locale=true
if [ ${#missing[@]} -eq 0 ] && [ "$need_locale" = false ]; then
  install_checker
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "run as root or install: ${missing[*]} and the ja_JP.UTF-8 locale" >&2; exit 1; }
  sudo=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ "$need_locale" = true ]; then
  echo "generating the ja_JP.UTF-8 locale"
  grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'ja_JP.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen >/dev/null
fi
install_checker
