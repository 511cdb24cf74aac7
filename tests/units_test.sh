#!/usr/bin/env bash
# popr-update's systemd units as systemd reads them:
#
#   units_test.sh PACKAGING POPR_UPDATE
#
# A root of their own holds the units of PACKAGING, the built popr-update
# where the units find it (/usr/bin) and the system's targets they are
# ordered after; systemd-analyze verify must take both units without a
# word, and the timer must be daily, kept across a machine that was off, and
# wanted by timers.target (so that enabling it is what starts it).
set -uo pipefail

packaging=$(realpath "$1") program=$(realpath "$2")
# shellcheck source=support/kit.sh
source "$(dirname "$0")/support/kit.sh"
kit_begin units

units=root/usr/lib/systemd/system
mkdir -p root/usr/bin "$units"
cp "$program" root/usr/bin/popr-update
cp "$packaging/popr-update.service" "$packaging/popr-update.timer" "$units/"
for target in /lib/systemd/system/*.target /lib/systemd/system/*.slice; do
  cp -P "$target" "$units/"
done

said=$(systemd-analyze verify --man=no --root="$tmp/root" popr-update.service popr-update.timer 2>&1)
check verify/status $? 0
check verify/said "$said" ""

setting() { # unit key
  sed -n "s/^$2=//p" "$units/$1"
}
check timer/daily "$(setting popr-update.timer OnCalendar)" daily
check timer/persistent "$(setting popr-update.timer Persistent)" true
check timer/wanted "$(setting popr-update.timer WantedBy)" timers.target
check service/oneshot "$(setting popr-update.service Type)" oneshot
check service/commands "$(setting popr-update.service ExecStart | paste -sd '|')" \
  "popr-update plan|popr-update apply --unattended"
# Nothing enables the service by itself: only the timer starts it.
check service/no_install "$(grep -c '^\[Install\]' "$units/popr-update.service")" 0

kit_end
