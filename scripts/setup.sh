# Sourced by ./wq and ./test: installs what is missing (as root) or prints
# the exact command to run, then configures and builds.
#   need_packages PKG...    ensure the Debian packages are installed
#   build_dir DIR [CMAKE ARGS...]   configure on first use, then build
#                                   everything (the variable TARGETS, when
#                                   set, names the only targets to build)
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null || {
      echo "installing ${missing[*]} failed" >&2; exit 1; }
  else
    echo "missing packages; run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

build_dir() {
  local dir=$1; shift
  local targets=(${TARGETS:-})
  # A first build takes minutes: say so rather than sit in silence.
  if [ ! -f "$dir/build.ninja" ] || { [ ${#targets[@]} -gt 0 ] && [ ! -e "$dir/${targets[0]}" ]; }; then
    echo "building ${targets[*]:-everything} in $dir on first use..." >&2
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null || exit 1
  fi
  ninja -C "$dir" "${targets[@]}" >/dev/null || { ninja -C "$dir" "${targets[@]}"; exit 1; }
}

BUILD_PACKAGES=(g++-multilib cmake ninja-build googletest)
TEST_PACKAGES=(python3 python3-mpmath python3-sympy ghostscript locales)
