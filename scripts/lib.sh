# Shared by the demo and test commands.

# install_packages PKG...: installs the Debian packages that are missing.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the build uses. Boost (Signals2) and libsigc++ are used only by the comparison rows of
# pins_bench, which a build without them leaves out.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
  libboost-dev libsigc++-3.0-dev)
# What the tests add: a real X server with a window manager for the desktop tests, the tools
# that drive and inspect it, the locale sources for the decimal-comma test, and Doxygen (with
# Graphviz for its class graphs) for the reference and its check of undocumented members.
TEST_PACKAGES=(xvfb openbox xdotool x11-utils x11-xserver-utils locales doxygen graphviz)
