#!/bin/sh
# Runs the full-disk test on a 256 KiB tmpfs mounted in a mount namespace of its own. Root needs
# only the mount namespace (a chroot or container may refuse user namespaces); anyone else gets
# it through a user namespace.
#   fulldisk.sh MOUNT_POINT TEST_PROGRAM
set -eu
ns="--user --map-root-user --mount"
[ "$(id -u)" != 0 ] || ns="--mount"
# shellcheck disable=SC2086 # the options, one word each
exec unshare $ns sh -c 'mount -t tmpfs -o size=256k tmpfs "$0" && FULLDISK_DIR="$0" exec "$1"' "$1" "$2"
