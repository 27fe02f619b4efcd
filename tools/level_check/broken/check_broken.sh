#!/bin/sh
# Runs the level check over the broken fixture levels (copied beside a copy of the game's assets) and
# expects exit code 1 and one report line for each planted fault.
# usage: check_broken.sh LEVEL_CHECK ASSETS_DIR FIXTURE_DIR
check=$1 assets=$2 fixture=$3
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cp -r "$assets" "$work/assets" || exit 2
cp "$fixture/broken_levels.json" "$work/assets/config/" || exit 2
cp "$fixture"/broken_no_finish.json "$fixture"/broken_finish_behind.json "$fixture"/broken_faults.json \
  "$work/assets/levels/" || exit 2
out=$("$check" --assets "$work/assets" --catalogue config/broken_levels.json)
rc=$?
echo "$out"
[ $rc -eq 1 ] || { echo "FAIL: exit code $rc, expected 1"; exit 1; }
failed=0
# file|place|problem: every fault must be reported with its file and place.
while IFS='|' read -r file place problem; do
  echo "$out" | grep -F "$file: $place" | grep -qF "$problem" || { echo "FAIL: no report of '$file: $place ... $problem'"; failed=1; }
done <<'TABLE'
levels/broken_no_finish.json|root object 'No Finish'|no finish
levels/broken_finish_behind.json|object 'Finish Behind/Finish' at (0.00, 0.00, -5.00)|not ahead of the player's start at z 0.00
levels/broken_faults.json|object 'Faults/Beyond The Edge' at (12.00, 1.00, 8.00)|enemy outside the AI bounds
levels/broken_faults.json|object 'Faults/Beyond The Edge' at (12.00, 1.00, 8.00)|enemy off the navigation mesh
levels/broken_faults.json|object 'Faults/Over The Gap' at (3.50, 1.00, 8.00)|enemy off the navigation mesh
levels/broken_faults.json|object 'Faults/Inside The Block' at (-5.00, 1.00, 14.00)|collider overlaps 'Faults/Block'
levels/broken_faults.json|object 'Faults/Patrol' at (-1.00, 1.00, 20.00)|goes through 'Faults/Cross Wall'
config/broken_levels.json|levels[3].levelPrefab|no level template
TABLE
# Nothing else: the enemy over the gap lies inside the AI bounds, the patrol starts on the mesh.
for clean in "'Faults/Over The Gap'.*outside the AI bounds" "'Faults/Patrol'.*off the navigation mesh" \
  "'Faults/Patrol'.*overlaps"; do
  echo "$out" | grep -q "$clean" && { echo "FAIL: false report matching $clean"; failed=1; }
done
exit $failed
