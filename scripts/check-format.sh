#!/usr/bin/env bash
# check-format.sh: fails (exit 1) listing the tracked C++ files that the committed .clang-format
# would change; says so and passes when clang-format is not installed. Fix with:
#   clang-format -i <file>...
set -euo pipefail
root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed: formatting not checked"
  exit 0
fi
cd "$root_dir"
# Tracked and new (not ignored) files; without git, every C++ file outside the build folders.
mapfile -t listed < <(git ls-files -co --exclude-standard '*.cpp' '*.h' 2>/dev/null ||
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
files=()
for f in "${listed[@]}"; do [ -f "$f" ] && files+=("$f"); done
# One clang-format per batch of files, several at once; a file it would change is reported as an error.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc 2>/dev/null || echo 2)" \
  clang-format --dry-run -Werror 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if ((${#bad[@]})); then
  echo "These files are not formatted with the committed .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "Formatting checked: ${#files[@]} C++ files"
