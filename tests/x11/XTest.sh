# What the real-window tests share; sourced by them, never run on its own.

# Skips the test (status 77, which CTest counts as skipped) when one of the tools is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps)"; exit 77; }
  done
}

# under_xvfb WxH "$0" "$@": runs the calling script again inside an X server of its own with a screen
# of that size; in that run it returns, with SDL left to the X server's own video driver.
under_xvfb() {
  local size=$1
  shift
  if [ "${TARVEX_X11_TEST_INNER:-}" != 1 ]; then
    export TARVEX_X11_TEST_INNER=1
    exec xvfb-run -a -s "-screen 0 ${size}x24" bash "$@"
  fi
  unset SDL_VIDEODRIVER  # the X server's own driver, not the offscreen one
}

# Calls the script's run_case on the bare server, then again under openbox where it is installed
# (its pid in `wm`, for the script's clean-up).
bare_and_under_openbox() {
  run_case "no window manager"
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    run_case "openbox"
  else
    echo "note: openbox is not installed; only the bare server was tried"
  fi
}
