# Shared by the scripts that run Windows programs under Wine.
# start_wine DIR [STANDIN]: a new prefix in DIR, initialised once, with a
# wineserver that stays up until stop_wine (so each program starts at once).
# STANDIN, a DLL that Wine lacks and Windows has (the test build's
# bcryptprimitives.dll), goes into the prefix's system folder: the programs
# and the package then run as they are, with nothing put beside them. Needs
# DISPLAY.
start_wine() {
  export WINEPREFIX=$1
  local standin=${2:-}
  export WINEDEBUG=-all
  # No Mono or Gecko installers, no desktop menu entries.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
  # The server first, persistent: the services that wineboot starts then stay
  # up (with this script's output, not a test's), so that no test program
  # leaves them holding its output open behind it.
  # Its own output goes to a file in the prefix: a pty that a test maps to a
  # COM port can become the server's terminal, and its hang-up then makes the
  # server print all its objects.
  wineserver -p >"$WINEPREFIX/wineserver.log" 2>&1
  wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; return 1; }
  # Windows has no window manager: it activates and focuses windows itself.
  # Wine does so only for the windows it leaves unmanaged, and hands a window
  # to the X window manager once it is activated and then moved or restyled
  # (a strip made see-through is both). The test display has no window
  # manager, so such a window would never get the keyboard again. Unmanaged,
  # Wine keeps the focus as Windows does.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
    { echo "could not leave windows unmanaged in the Wine prefix" >&2; return 1; }
  if [ -n "$standin" ]; then
    cp "$standin" "$WINEPREFIX/drive_c/windows/system32/" ||
      { echo "could not put $(basename "$standin") into the Wine prefix" >&2; return 1; }
  fi
}

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  true
}
