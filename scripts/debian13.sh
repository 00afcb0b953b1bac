#!/usr/bin/env bash
# Checks the tree on a fresh Debian 13 as a new user would get it, as root:
#   bash scripts/debian13.sh [COMMAND...]
# makes a fresh Debian 13 root with debootstrap in build/debian13/root (the last one there is
# removed first), copies the tree into it as an archive of its files (no .git and no git, as a
# downloaded archive comes), and runs each COMMAND there in the tree's folder, in a login shell
# with a clean environment: by default the README's two, `bash scripts/run.sh` and
# `bash scripts/test.sh`. TONVIK_JOBS and TONVIK_WERROR pass through. It says how long each step
# took and what it left on disk, and fails on the first command that fails.
# The root runs in a mount and process namespace of its own: every mount made for it is undone
# and every process started in it is ended when the script ends, however it ends. The root
# stays for a look until the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/debian13.sh makes a root file system and mounts into it: run it as root" >&2
  exit 1
fi
bash scripts/ensure-packages.sh debootstrap

commands=("$@")
if [ "${#commands[@]}" -eq 0 ]; then
  commands=("bash scripts/run.sh" "bash scripts/test.sh")
fi

top=$PWD/build/debian13
root=$top/root
mirror=${TONVIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# Mounts under the root and processes whose root it is: none may outlive the script.
mounts_under_root() {
  awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts |
    sort -r
}
processes_in_root() {
  local entry
  for entry in /proc/[0-9]*; do
    if [ "$(readlink "$entry/root" 2>/dev/null)" = "$root" ]; then
      echo "${entry#/proc/}"
    fi
  done
}
namespace=""
clean_up() {
  local status=$? pids mount
  # Ending unshare ends the namespace's first process, and with it every process there.
  if [ -n "$namespace" ]; then
    kill -KILL "$namespace" 2>/dev/null || true
    wait "$namespace" 2>/dev/null || true
  fi
  # The namespace ends its processes and its mounts with its first process; this finds what
  # escaped it, should anything have.
  mapfile -t pids < <(processes_in_root)
  if [ "${#pids[@]}" -gt 0 ]; then
    echo "Ending processes left in the Debian 13 root: ${pids[*]}" >&2
    kill -KILL "${pids[@]}" 2>/dev/null || true
  fi
  while read -r mount; do
    echo "Unmounting $mount, left by the Debian 13 root" >&2
    umount "$mount" || umount --lazy "$mount" || status=1
  done < <(mounts_under_root)
  exit "$status"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "Debian 13: $name took $((SECONDS - start)) s"
}

if [ -n "$(mounts_under_root)" ]; then
  echo "$root is still mounted from an earlier run: unmount it first" >&2
  exit 1
fi
rm -rf "$top"
mkdir -p "$top"

bootstrap() {
  if ! debootstrap trixie "$root" "$mirror" > "$top/debootstrap.log" 2>&1; then
    tail -20 "$top/debootstrap.log" >&2
    echo "debootstrap failed: its log is $top/debootstrap.log" >&2
    return 1
  fi
}
step "debootstrap" bootstrap
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The tree's files as they stand, uncommitted edits included, without git's own folder nor
# what builds and runs leave: in a clone of its own the files git tracks or would track, else
# every file but build/ and out/.
tree_files() {
  if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"
    done
  else
    find . -path ./build -prune -o -path ./out -prune -o -path ./.git -prune -o \
      \( -type f -o -type l \) -printf '%P\0'
  fi
}
mkdir -p "$root/root/tonvik"
tree_files | tar --null -T - -cf - | tar -xf - -C "$root/root/tonvik"
echo "Debian 13: the tree copied to $root/root/tonvik ($(du -sh "$root/root/tonvik" | cut -f1))"

# Inside the namespace: the file systems a chroot needs, then each command in a login shell
# as root's own, with a clean environment.
inside() {
  local root=$1
  shift
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  local environment=(HOME=/root TERM="${TERM:-dumb}" PATH=/usr/sbin:/usr/bin:/sbin:/bin)
  [ -n "${TONVIK_JOBS:-}" ] && environment+=(TONVIK_JOBS="$TONVIK_JOBS")
  [ -n "${TONVIK_WERROR:-}" ] && environment+=(TONVIK_WERROR="$TONVIK_WERROR")
  local command start
  for command in "$@"; do
    start=$SECONDS
    echo "Debian 13: $command"
    if ! chroot "$root" /usr/bin/env -i "${environment[@]}" bash -lc "cd ~/tonvik && $command" \
      < /dev/null; then
      echo "Debian 13: $command failed after $((SECONDS - start)) s" >&2
      return 1
    fi
    echo "Debian 13: $command took $((SECONDS - start)) s"
  done
}
export -f inside
mkdir -p "$root/dev/shm" "$root/dev/pts"
# In the background, so that a signal to this script reaches its trap at once (bash runs a trap
# only after the foreground command, and unshare itself ignores INT and TERM).
unshare --mount --propagation private --pid --fork --kill-child \
  bash -c 'set -euo pipefail; inside "$@"' inside "$root" "${commands[@]}" &
namespace=$!
wait "$namespace"
namespace=""

for folder in build/release out build/test; do
  if [ -d "$root/root/tonvik/$folder" ]; then
    echo "Debian 13: $folder holds $(du -sh "$root/root/tonvik/$folder" | cut -f1)"
  fi
done
echo "Debian 13: the root holds $(du -sh --exclude="$root/root/tonvik" "$root" | cut -f1) besides the tree"
