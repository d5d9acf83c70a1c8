#!/usr/bin/env bash
# Starts the app. Uses the local development stack when it exists (scripts/dev-stack.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x scripts/dev-stack.sh ]; then
  exec scripts/dev-stack.sh
fi
exec build/bin/kolvex-ipfs "$@"
