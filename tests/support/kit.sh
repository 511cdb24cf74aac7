# The shell tests' kit, sourced by tests/*_test.sh:
#
#   kit_begin NAME    a new folder under $TMPDIR (or /tmp) as $tmp, removed
#                     when the test ends, and the working folder
#   fail CASE WHY     one broken expectation, said at once
#   check CASE GOT EXPECTED
#   kit_end           the counts, and the test's status
passed=0 failed=0

kit_begin() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/popr-$1.XXXXXX") || exit 1
  trap 'rm -rf "$tmp"' EXIT
  cd "$tmp" || exit 1
}

fail() {
  echo "FAIL $1: $2"
  failed=$((failed + 1))
}

check() {
  if [[ $2 == "$3" ]]; then
    passed=$((passed + 1))
  else
    fail "$1" "got '$2', expected '$3'"
  fi
}

kit_end() {
  echo "$passed passed, $failed failed"
  [[ $failed == 0 ]]
}
