# Checks for what building and testing the tools needs. Sourced by the other
# scripts: `check_build_tools` for the programs, `check_test_tools` for the
# test suite, `check_package_tools` for the package, `check_cross_tools` for
# the Windows and s390x builds. A missing piece stops the script with the
# package to install.

missing() {
  echo "error: $1 is missing. Install it with: sudo apt-get install $2" >&2
  exit 2
}

check_build_tools() {
  command -v cmake >/dev/null 2>&1 || missing "CMake" "cmake"
  command -v ninja >/dev/null 2>&1 || missing "Ninja" "ninja-build"
  command -v c++ >/dev/null 2>&1 || missing "a C++ compiler" "g++"
  local version
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  case "$version" in
    3.2[5-9] | 3.[3-9][0-9] | [4-9].*) ;;
    *) missing "CMake 3.25 or later (found ${version:-none})" "cmake" ;;
  esac
}

check_test_tools() {
  check_build_tools
  [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ] ||
    missing "GoogleTest" "libgtest-dev"
  command -v clang++ >/dev/null 2>&1 || missing "clang (for the fuzzers)" "clang"
  command -v mandoc >/dev/null 2>&1 || missing "mandoc (to lint the manual pages)" "mandoc"
  command -v strace >/dev/null 2>&1 || missing "strace (to kill runs at each system call)" "strace"
  local probe
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cc"
  if ! clang++ -fsanitize=fuzzer,address "$probe/probe.cc" -o "$probe/probe" >/dev/null 2>&1; then
    rm -rf "$probe"
    missing "clang's libFuzzer runtime" "libclang-rt-14-dev"
  fi
  rm -rf "$probe"
}

check_package_tools() {
  check_build_tools
  command -v mandoc >/dev/null 2>&1 || missing "mandoc (to lint the manual pages)" "mandoc"
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing "dpkg-shlibdeps" "dpkg-dev"
  command -v lintian >/dev/null 2>&1 || missing "lintian" "lintian"
}

check_cross_tools() {
  check_build_tools
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
    missing "the mingw-w64 cross compiler" "g++-mingw-w64-x86-64-posix"
  command -v wine >/dev/null 2>&1 || missing "Wine" "wine wine64"
  command -v s390x-linux-gnu-g++ >/dev/null 2>&1 ||
    missing "the s390x cross compiler" "g++-s390x-linux-gnu"
  command -v qemu-s390x >/dev/null 2>&1 || missing "qemu-user" "qemu-user"
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing "GoogleTest's sources" "googletest"
}
