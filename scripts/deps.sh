# Sourced by ./run and ./test: installs the Debian packages the build needs when they are missing.
# Qt Charts' CMake package needs Qt OpenGL's, which qt6-charts-dev does not
# bring with it (libqt6opengl6-dev).
varnet_packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  qt6-tools-dev qt6-documentation-tools libqt6sql6-sqlite
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
  time
  poppler-utils
  clang-format git
  dpkg-dev desktop-file-utils appstream librsvg2-bin shared-mime-info man-db
)

varnet_install_deps() {
  local missing=()
  local pkg
  for pkg in "${varnet_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# VARNET_JOBS caps the build and test jobs (on a shared machine).
varnet_jobs() {
  [ -n "${VARNET_JOBS:-}" ] && { echo "$VARNET_JOBS"; return; }
  nproc 2>/dev/null || echo 2
}
