#!/bin/sh
# Runs a QtTest program's test functions in the reverse of their written order, so a test that
# leans on what an earlier one left behind fails.
bin="$1"
shift
functions=$("$bin" -functions | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)()$/\1/p' | tac)
[ -n "$functions" ] || { echo "no test functions listed by $bin" >&2; exit 1; }
# shellcheck disable=SC2086
exec "$bin" "$@" $functions
