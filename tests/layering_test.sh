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

# Outside its family, a family is reached through its public header only.
families=("files files.h" "terminal terminal.h" "keys keys.h" "screen screen.h" "report report.h")
production=(runtime data records rides printouts calculators entry companion frame)
for entry in "${families[@]}"; do
  read -r family public <<<"$entry"
  for folder in "${production[@]}"; do
    [ -d "$folder" ] || continue
    bad=$(includes "$folder" \
          | grep -E "#[[:space:]]*include[[:space:]]*\"runtime/$family/" \
          | grep -v -E "^runtime/$family/" \
          | grep -v -E "\"runtime/$family/$public\"" || true)
    if [ -n "$bad" ]; then
      echo "outside runtime/$family only runtime/$family/$public may be included:"
      echo "$bad"
      status=1
    fi
  done
done
# Outside its folder, a folder of companion/ is reached through its public
# header only, companion/FOLDER/FOLDER.h.
for sub in data rides summary; do
  [ -d "companion/$sub" ] || continue
  bad=$(includes companion \
        | grep -E "#[[:space:]]*include[[:space:]]*\"companion/$sub/" \
        | grep -v -E "^companion/$sub/" \
        | grep -v -E "\"companion/$sub/$sub\.h\"" || true)
  if [ -n "$bad" ]; then
    echo "outside companion/$sub only companion/$sub/$sub.h may be included:"
    echo "$bad"
    status=1
  fi
done
exit $status
