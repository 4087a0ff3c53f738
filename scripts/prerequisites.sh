# What building and testing the tools needs, in one table, and the one
# function that sees to it. Sourced by the other scripts and by .ci/run:
#
#   need build test       # what the named groups need
#
# Whatever is missing is installed with one apt-get call when the script runs
# as root on Debian; otherwise the one `apt-get install` line for all of it is
# printed and the script stops with exit code 2.

# group, how to look for it (a command, a file, or the fuzzer probe), the
# Debian package that brings it.
PREREQUISITES=(
  "build command cmake cmake"
  "build command ninja ninja-build"
  "build command c++ g++"
  "build file /usr/include/nlohmann/json.hpp nlohmann-json3-dev"
  "test file /usr/include/gtest/gtest.h libgtest-dev"
  "test command clang++ clang"
  "test fuzzer - libclang-rt-14-dev"
  "test command mandoc mandoc"
  "test command strace strace"
  "package command mandoc mandoc"
  "package command dpkg-shlibdeps dpkg-dev"
  "package command lintian lintian"
  "bench command /usr/bin/time time"
  "coverage command gcovr gcovr"
  "bench command python3 python3"
  "instructions command valgrind valgrind"
  "cross command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix"
  "cross command wine wine"
  "cross command wine wine64"
  "cross command s390x-linux-gnu-g++ g++-s390x-linux-gnu"
  "cross command qemu-s390x qemu-user"
  "cross file /usr/src/googletest/CMakeLists.txt googletest"
  "cross command python3 python3"
  "tidy command run-clang-tidy clang-tidy"
  "web command clang++-19 clang-19"
  "web command wasm-ld-19 lld-19"
  "web command llvm-ar-19 llvm-19"
  "web file /usr/lib/wasm32-wasi/libc++.a libc++-19-dev-wasm32"
  "web file /usr/lib/llvm-19/lib/clang/19/lib/wasi/libclang_rt.builtins-wasm32.a libclang-rt-19-dev-wasm32"
  "web file /usr/lib/wasm32-wasi/libc.a wasi-libc"
  "web command node nodejs"
  "web command npm npm"
  "web command chromium chromium"
  "web command nvim neovim"
  "web command firefox-esr firefox-esr"
  "web command WebKitWebDriver webkit2gtk-driver"
  "web command xvfb-run xvfb"
)

# True when clang can build and link a libFuzzer target.
fuzzer_runtime_present() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe status
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cc"
  clang++ -fsanitize=fuzzer,address "$probe/probe.cc" -o "$probe/probe" >/dev/null 2>&1
  status=$?
  rm -rf "$probe"
  return "$status"
}

# The packages of the named groups that are missing, one a line.
missing_packages() {
  local entry group kind what package wanted
  for entry in "${PREREQUISITES[@]}"; do
    read -r group kind what package <<<"$entry"
    wanted=no
    for g in "$@"; do [ "$g" = "$group" ] && wanted=yes; done
    [ "$wanted" = yes ] || continue
    case $kind in
      command) command -v "$what" >/dev/null 2>&1 && continue ;;
      file) [ -e "$what" ] && continue ;;
      fuzzer) fuzzer_runtime_present && continue ;;
    esac
    echo "$package"
  done | sort -u
}

need() {
  local packages=()
  mapfile -t packages < <(missing_packages "$@")
  if [ "${#packages[@]}" -gt 0 ]; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
      echo "=== installing ${packages[*]}"
      apt-get update -qq
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}"
      mapfile -t packages < <(missing_packages "$@")
    fi
  fi
  if [ "${#packages[@]}" -gt 0 ]; then
    echo "error: missing prerequisites. Install them with:" >&2
    echo "  sudo apt-get install ${packages[*]}" >&2
    exit 2
  fi
  local version
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  case "$version" in
    3.2[5-9] | 3.[3-9][0-9] | [4-9].*) ;;
    *)
      echo "error: CMake 3.25 or later is needed (found ${version:-none})" >&2
      exit 2
      ;;
  esac
}
