# Sourced. Records the type, mode and owner of system nodes that a test run
# as root could change by mistake (a chmod through a link, say), and compares
# them at the end: system_nodes_record, then system_nodes_check, which names
# each one that changed and returns 1. The project's parent folder is the
# one above the working directory when this is sourced.
system_nodes=(/dev/null /dev/zero /dev/full /sys/kernel /tmp "$(dirname "$PWD")")
system_nodes_state() {
  local n
  while IFS= read -r n; do
    # stat -L is not wanted: the nodes themselves, as ls -ld shows them.
    stat -c '%n|%F|%a|%U:%G' "$n" 2>/dev/null || echo "$n|missing||"
  done < <(printf '%s\n' "${system_nodes[@]}")
}
system_nodes_record() {
  system_nodes_before=$(system_nodes_state)
}
system_nodes_check() {
  local now changed
  now=$(system_nodes_state)
  changed=$(diff <(echo "$system_nodes_before") <(echo "$now") | sed -n 's/^> //p') || true
  [ -z "$changed" ] && return 0
  echo "!! the run changed system nodes it must leave alone (was, is now):" >&2
  local line name
  while IFS= read -r line; do
    name=${line%%|*}
    echo "!!   $(awk -F'|' -v n="$name" '$1 == n' <<<"$system_nodes_before")  ->  $line" >&2
  done <<<"$changed"
  return 1
}
