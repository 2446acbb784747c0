#!/usr/bin/env bash
# The layers may only include downwards: runtime includes runtime; data includes
# runtime and data; the procedure folders include runtime, data and each other
# as their libraries link; entry (the way in that the program and its companion
# commands share) includes runtime and data, and frame and companion include it. Each family of the runtime (runtime/files,
# runtime/terminal, runtime/keys, runtime/screen, runtime/report) shows one
# public header to the rest of the program; its other headers are for the
# family alone. Tests and benchmarks may look inside a family. A violation
# prints the offending line.
set -u
root=${1:-.}
cd "$root" || exit 2
status=0
includes() {  # folder: every quoted include line, as file:line:text
  grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" --include='*.h' --include='*.cpp'
}
check() {
  local folder=$1 allowed=$2
  local bad
  bad=$(includes "$folder" | grep -v -E "#[[:space:]]*include[[:space:]]*\"($allowed)/" || true)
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
check entry 'runtime|data|entry'
[ -d companion ] && check companion 'runtime|data|entry|companion'
# companion/ in folders by what they do, each on those below it: data in and
# out; summaries; rides from devices (which say rides as the summary does).
[ -d companion/data ] && check companion/data 'runtime|data|entry|companion/data'
[ -d companion/summary ] && check companion/summary 'runtime|data|entry|companion/data|companion/summary'
[ -d companion/rides ] && check companion/rides 'runtime|data|entry|companion/data|companion/summary|companion/rides'
check frame 'runtime|data|records|rides|printouts|calculators|entry|companion|frame'

# Outside its family, a family is reached through its public header only:
# the runtime's families from every folder, companion/'s folders from the
# rest of companion/.
public_only() {  # the family's folder, its public header, the folders looked in
  local family=$1 public=$2 folder bad
  shift 2
  for folder in "$@"; do
    [ -d "$folder" ] || continue
    bad=$(includes "$folder" \
          | grep -E "#[[:space:]]*include[[:space:]]*\"$family/" \
          | grep -v -E "^$family/" \
          | grep -v -E "\"$family/$public\"" || true)
    if [ -n "$bad" ]; then
      echo "outside $family only $family/$public may be included:"
      echo "$bad"
      status=1
    fi
  done
}
families=("files files.h" "terminal terminal.h" "keys keys.h" "screen screen.h" "report report.h")
production=(runtime data records rides printouts calculators entry companion frame)
for entry in "${families[@]}"; do
  read -r family public <<<"$entry"
  public_only "runtime/$family" "$public" "${production[@]}"
done
for sub in data rides summary; do
  [ -d "companion/$sub" ] && public_only "companion/$sub" "$sub.h" companion
done
exit $status
