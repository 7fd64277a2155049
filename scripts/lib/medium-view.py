#!/usr/bin/python3
# A read-only FUSE view of a folder that reads like a slow medium: every read
# costs its bytes at a fixed throughput, and one that does not start where the
# one before ended costs a seek on top (the head moves). Reads are served one
# at a time, as one drive serves them. What was read stays in the page cache
# across opens (keep_cache), as a kernel file system keeps it; a fresh mount
# starts with nothing cached.
#
#   medium-view.py FOLDER MOUNTPOINT MB_PER_S SEEK_MS LOG [sync]
#
# "sync" has the kernel send each read and wait for it before the next
# (FUSE's sync_read), as a test that counts the reads wants: by default the
# kernel sends read-ahead in the background, and a read it needs at once
# (a page fault, another file) may overtake what is still queued there, so
# how many reads do not follow one another would depend on how fast this
# server answers, that is, on the machine's load.
#
# Appends to LOG one line a read: "path offset size seek seconds" (seek 1 or
# 0; seconds: what the read cost).
# Runs in the foreground until unmounted (fusermount -u MOUNTPOINT).
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class MediumView(Operations):
    def __init__(self, root, bytes_per_s, seek_s, log):
        self.root = root
        self.bytes_per_s = bytes_per_s
        self.seek_s = seek_s
        self.log = log
        self.head = None  # (path, offset) where the last read ended

    def _real(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
                "st_atime", "st_mtime", "st_ctime", "st_blocks", "st_blksize")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def readlink(self, path):
        return os.readlink(self._real(path))

    def open(self, path, fi):
        if fi.flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        fi.fh = os.open(self._real(path), os.O_RDONLY)
        fi.keep_cache = 1
        return 0

    def read(self, path, size, offset, fi):
        data = os.pread(fi.fh, size, offset)
        seek = self.head != (path, offset)
        cost = len(data) / self.bytes_per_s + (self.seek_s if seek else 0.0)
        time.sleep(cost)
        self.head = (path, offset + len(data))
        self.log.write(f"{path} {offset} {len(data)} {int(seek)} {cost:.6f}\n")
        self.log.flush()
        return data

    def release(self, path, fi):
        os.close(fi.fh)
        return 0

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail",
                "f_ffree", "f_files", "f_flag", "f_frsize", "f_namemax")
        return {k: getattr(st, k) for k in keys}


def main():
    if len(sys.argv) not in (6, 7) or sys.argv[6:] not in ([], ["sync"]):
        sys.exit("usage: medium-view.py FOLDER MOUNTPOINT MB_PER_S SEEK_MS LOG [sync]")
    root, mountpoint, mb_per_s, seek_ms, log = sys.argv[1:6]
    options = {"sync_read": True} if sys.argv[6:] == ["sync"] else {}
    with open(log, "a") as out:
        view = MediumView(os.path.abspath(root), float(mb_per_s) * 1e6,
                          float(seek_ms) / 1e3, out)
        FUSE(view, mountpoint, raw_fi=True, foreground=True, nothreads=True, ro=True,
             fsname="medium-view", **options)


if __name__ == "__main__":
    main()
