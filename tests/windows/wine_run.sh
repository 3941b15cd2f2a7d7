#!/bin/sh
# Runs a Windows program under wine, without a desktop and without wine's own diagnostics, in the
# prefix WINEPREFIX names (made on first use). Wine passes on the program's exit status.
#   WINEPREFIX=DIR wine_run.sh PROGRAM.exe [ARGUMENT...]
# A desktop only when TAVRIN_WINE_DISPLAY names one (the dialog tests' virtual screen).
set -e
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
# TAVRIN_WINE_DLL_OVERRIDES adds overrides of wine's own form, e.g. "mfplat,mf,mfreadwrite=d";
# TAVRIN_WINE_DEBUG turns one of wine's traces on, e.g. "+loaddll" (each DLL loaded, on stderr).
export WINEPREFIX WINEDEBUG="-all${TAVRIN_WINE_DEBUG:+,$TAVRIN_WINE_DEBUG}" \
  WINEDLLOVERRIDES="mscoree,mshtml=${TAVRIN_WINE_DLL_OVERRIDES:+;$TAVRIN_WINE_DLL_OVERRIDES}"
if [ -n "${TAVRIN_WINE_DISPLAY:-}" ]; then
  export DISPLAY="$TAVRIN_WINE_DISPLAY"
else
  unset DISPLAY
fi
exec wine "$@"
