#!/bin/sh
# Runs the full-disk test on a 256 KiB tmpfs mounted in a mount namespace of its own. Root needs
# only the mount namespace; anyone else gets it through a user namespace. In a chroot the kernel
# refuses user namespaces, and a mount namespace cannot make "/" private (it is no mount point
# there): root then mounts the tmpfs where it is and takes it away afterwards.
#   fulldisk.sh MOUNT_POINT TEST_PROGRAM
set -eu
run='mount -t tmpfs -o size=256k tmpfs "$0" && FULLDISK_DIR="$0" exec "$1"'
if [ "$(id -u)" != 0 ]; then
    exec unshare --user --map-root-user --mount sh -c "$run" "$1" "$2"
fi
if unshare --mount true 2>/dev/null; then
    exec unshare --mount sh -c "$run" "$1" "$2"
fi
mount -t tmpfs -o size=256k tmpfs "$1"
trap 'umount "$1"' EXIT
FULLDISK_DIR="$1" "$2"
