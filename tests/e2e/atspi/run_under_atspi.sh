#!/usr/bin/env bash
# Runs a test program as a screen reader meets it: under Xvfb (the xcb platform: the offscreen one
# exposes nothing over AT-SPI), in a private D-Bus session, with Qt's AT-SPI bridge always on.
# The session can activate one service only, the accessibility bus (the app's request for
# org.a11y.Bus starts it): the desktop's secret service is out of reach, so no keyring prompt
# comes over the window and no sign-in is remembered. Exit 77 (skipped) when a tool is missing,
# unless CI=true: then that fails.
set -uo pipefail

missing=()
for tool in xvfb-run Xvfb xauth dbus-run-session xdotool; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] || missing+=(at-spi2-core)
# Debian's pyatspi belongs to the system Python, whatever python3 comes first on PATH.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if ((${#missing[@]})); then
  echo "missing: ${missing[*]} (scripts/install-deps.sh installs them)"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/services"
cp /usr/share/dbus-1/services/org.a11y.Bus.service "$dir/services/"
cat > "$dir/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$dir</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$dir/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

# The accessibility bus puts its socket under XDG_RUNTIME_DIR (else under ~/.cache): keep it here.
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-run-session --config-file="$dir/session.conf" -- \
  xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" "$@"
