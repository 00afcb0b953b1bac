# Sourced by the build commands: the job count for building and testing, from TONVIK_JOBS or
# else the machine's cores.
jobs="${TONVIK_JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "TONVIK_JOBS must be a whole number of jobs, not '$jobs'" >&2
  exit 1
fi
