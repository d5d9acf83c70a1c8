#!/usr/bin/env bash
# g++ 12 destroys a capturing lambda written inside a co_await expression twice (the captures'
# destructors run two times: double frees, broken reference counts). Bind the lambda to a named
# variable first, then co_await the call. This check runs on every build of kolvex_core.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
hits=$(grep -rnP --include='*.cpp' --include='*.h' 'co_await[^;]*\[[^\]]*\]\s*(\(|\{|mutable|->)' \
  "$root/src" "$root/tests" "$root/bench" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "error: a lambda written inside a co_await expression (g++ 12 destroys its captures twice)." >&2
  echo "       Bind it to a named variable first: auto work = [..](..){..}; co_await db->run(std::move(work));" >&2
  echo "$hits" >&2
  exit 1
fi
