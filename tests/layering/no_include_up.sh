#!/bin/bash
# No source reaches a header by a path that runs back up ("../"): a header
# another folder needs is offered by its library's include root, so the
# links between the libraries stay the only way one folder sees another.
#
# Usage: no_include_up.sh SOURCE_DIR
set -u
cd "$1" || exit 1
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./|[^">]*/\.\./)' \
  --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.cc' src tests bench fuzz)
if [[ -n $found ]]; then
  printf 'FAIL: includes that run back up:\n%s\n' "$found"
  exit 1
fi
echo "PASS: no include runs back up"
