#!/bin/sh
# Runs a Windows program under wine, without a desktop and without wine's own diagnostics, in the
# prefix WINEPREFIX names (made on first use). Wine passes on the program's exit status.
#   WINEPREFIX=DIR wine_run.sh PROGRAM.exe [ARGUMENT...]
# A desktop only when TAVRIN_WINE_DISPLAY names one (the dialog tests' virtual screen).
set -e
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "${TAVRIN_WINE_DISPLAY:-}" ]; then
  export DISPLAY="$TAVRIN_WINE_DISPLAY"
else
  unset DISPLAY
fi
exec wine "$@"
