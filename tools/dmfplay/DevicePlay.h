#pragma once
// dmfplay's device mode: plays a loaded module on the sound device through the audio output.
#include <cstdint>

class TModulePlayer;

// Plays the song from startFrame (frames since its start) until it ends, secondsLimit seconds have played (negative: no
// limit) or Ctrl+C; shows the position on a terminal and the underrun figures at the end.
// Returns the tool's exit status.
int PlayOnDevice(TModulePlayer& dmf, double secondsLimit, int64_t startFrame);
