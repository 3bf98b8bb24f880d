#!/bin/sh
# run_at_dpi.sh DPI PROGRAM [ARGS...]: runs a Windows test program under Wine with the prefix's
# display set to DPI (its LogPixels, read when a process starts), and sets it back to 96 after.
set -u
dpi="$1"
shift
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || exit 1
LIRRA_TEST_DPI="$dpi" wine "$@"
status=$?
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
exit $status
