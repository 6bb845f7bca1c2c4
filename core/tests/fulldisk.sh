#!/bin/sh
# Runs the full-disk test on a 256 KiB tmpfs mounted in a mount namespace of its own. Root needs
# only the mount namespace; anyone else gets it through a user namespace. In a chroot the kernel
# refuses user namespaces, and a mount namespace cannot make "/" private (it is no mount point
# there): root then mounts the tmpfs where it is and takes it away afterwards, and a user with
# sudo has root do the mounting and runs the test as itself.
#   fulldisk.sh MOUNT_POINT TEST_PROGRAM
set -eu
run='mount -t tmpfs -o size=256k,mode=1777 tmpfs "$0" && FULLDISK_DIR="$0" exec "$@"'
if [ "$(id -u)" != 0 ]; then
    if unshare --user --map-root-user --mount true 2>/dev/null; then
        exec unshare --user --map-root-user --mount sh -c "$run" "$1" "$2"
    fi
    # sudo -n: a password prompt would hang the test; without sudo the unshare above says why.
    if sudo -n true 2>/dev/null; then
        exec sudo -n sh "$0" "$1" setpriv --reuid="$(id -u)" --regid="$(id -g)" --init-groups \
            env HOME="$HOME" "$2"
    fi
    exec unshare --user --map-root-user --mount sh -c "$run" "$1" "$2"
fi
mnt=$1
shift
if unshare --mount true 2>/dev/null; then
    exec unshare --mount sh -c "$run" "$mnt" "$@"
fi
mount -t tmpfs -o size=256k,mode=1777 tmpfs "$mnt"
trap 'umount "$mnt"' EXIT
FULLDISK_DIR="$mnt" "$@"
