# Sourced by the release scripts, from the repository's root: the release's
# version and names. The version is the one of CMakeLists.txt's project(),
# which the programs' --version and the exe's version information also take.
release_version=$(sed -n 's/^project(brenvale VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
if [ -z "$release_version" ]; then
  echo "no version in CMakeLists.txt's project()" >&2
  exit 1
fi
release_name=brenvale-$release_version                     # the archive's top folder
release_archive=$release_name-linux-x86_64.tar.gz
arm64_launcher=brenvale-arm64                             # the launcher for 64-bit ARM Linux
