#!/usr/bin/env bash
# Installs the Debian packages that building the game needs, when any is missing; with
# --package also those that build its Debian package; with --tests also those of the
# tests, benchmarks, fuzz targets and the package's checks; with --web those that build the
# game for a web browser and serve it.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config  # the build
  libsdl2-dev                       # the audio output and the window
  libpulse-dev                      # the audio server's protocol, loaded at run time
  zlib1g-dev                        # the window's compressed console font
  console-data                      # the window's code page 437 font
)
case "${1:-}" in
  --package | --tests)
    packages+=(
      dpkg-dev file  # the Debian package: dpkg-shlibdeps computes its Depends
    )
    ;;&
  --tests)
    packages+=(
      googletest libgtest-dev libbenchmark-dev libvterm-dev  # tests and benchmarks
      clang libclang-rt-dev                                  # fuzz targets (libFuzzer)
      xvfb xdotool x11-apps netpbm libx11-dev                # the window's end-to-end tests
      pulseaudio pulseaudio-utils                            # the sound's tests and benchmarks
      pipewire pipewire-pulse wireplumber dbus               # through PulseAudio and PipeWire
      libncurses-dev                                         # the benchmarks' ncurses program
      tmux screen                                            # the multiplexers' end-to-end tests
      binutils devscripts lintian man-db groff-base          # the package's checks
    )
    ;;&
  --tests | --web)
    packages+=(
      emscripten   # the browser build: WebAssembly
      chromium     # the page's end-to-end tests, headless
      nodejs       # emscripten's optimiser, the tests under node and the browser's driver
      python3      # serves the page's folder on this computer
    )
    # npm fetches the browser's driver for the tests; a Node.js from elsewhere brings its own
    # npm, which Debian's package would conflict with.
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
