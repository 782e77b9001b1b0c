# Installs the Debian packages a build needs when they are missing.
# Usage: . scripts/deps.sh; ensure_packages [--why "what they are for"] pkg...
ensure_packages() {
  local why=""
  if [ "${1:-}" = "--why" ]; then
    why=" ($2)"
    shift 2
  fi
  local missing=()
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # apt-get runs quietly and can take minutes: say what is coming first (on
  # PAGELORE_NOTICE_FD when a caller sends standard error to a log).
  local notice="${PAGELORE_NOTICE_FD:-2}"
  echo "Installing ${missing[*]}$why with apt-get; this can take a few minutes..." >&"$notice"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >/dev/null || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "Installed ${missing[*]}." >&"$notice"
}
ensure_build_deps() {
  ensure_packages --why "the compiler, CMake, GoogleTest, zlib, pkg-config and the JSON headers of the tool" \
    g++ cmake make libgtest-dev zlib1g-dev pkg-config nlohmann-json3-dev
}
# The tool's manual page (help2man writes it from --help) and man to read it in its test.
ensure_manual_deps() {
  ensure_packages --why "help2man writes the tool's manual page, man reads it in its test" help2man man-db
}
# The Python package and its tests (Debian's own Python, pybind11, pytest, Dask).
ensure_python_deps() {
  ensure_packages python3 python3-dev python3-pip python3-pybind11 python3-pytest \
    python3-dask python3-distributed
}
# The Python that has those packages: PAGELORE_PYTHON, else Debian's own.
python_for_package() {
  if [ -n "${PAGELORE_PYTHON:-}" ]; then echo "$PAGELORE_PYTHON"
  elif [ -x /usr/bin/python3 ]; then echo /usr/bin/python3
  else command -v python3
  fi
}
