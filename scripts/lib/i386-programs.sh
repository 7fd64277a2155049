# Sourced. Some kernels are built without support for 32-bit x86 programs,
# and then 32-bit Wine, which runs the 32-bit exe's tests, cannot start.
# enable_i386_programs has such a kernel start them through user-mode
# emulation (qemu-i386, registered with binfmt_misc). It changes nothing on a
# machine that starts them itself, and returns 1 when they still cannot start.

i386_programs_start() {
  /usr/lib/wine/wine --version >/dev/null 2>&1
}

enable_i386_programs() {
  i386_programs_start && return 0
  [ -x /usr/bin/qemu-i386-static ] || return 1
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  local fs=/proc/sys/fs/binfmt_misc
  if [ ! -e "$fs/register" ]; then
    $sudo mount -t binfmt_misc binfmt_misc "$fs" || return 1
  fi
  if [ ! -e "$fs/qemu-i386" ]; then
    # 32-bit little-endian x86 executables and shared objects. "F" opens the
    # interpreter now, so it is found inside any root and namespace later.
    echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
      $sudo tee "$fs/register" >/dev/null || return 1
  fi
  i386_programs_start
}
