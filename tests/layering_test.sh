#!/usr/bin/env bash
# The layers may only include downwards: runtime includes runtime; data includes
# runtime and data; the procedure folders include runtime, data and each other
# as their libraries link. A violation prints the offending line.
set -u
root=${1:-.}
cd "$root" || exit 2
status=0
check() {
  local folder=$1 allowed=$2
  local bad
  bad=$(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' \
        | grep -v -E "#[[:space:]]*include[[:space:]]*\"($allowed)/" || true)
  if [ -n "$bad" ]; then
    echo "$folder may include only $allowed:"
    echo "$bad"
    status=1
  fi
}
check runtime 'runtime'
check data 'runtime|data'
check records 'runtime|data|records'
[ -d rides ] && check rides 'runtime|data|records|rides'
[ -d printouts ] && check printouts 'runtime|data|records|rides|printouts'
[ -d calculators ] && check calculators 'runtime|data|records|calculators'
check frame 'runtime|data|records|rides|printouts|calculators|frame'
exit $status
