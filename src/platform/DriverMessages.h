#pragma once
// Sound drivers that write their own complaints to standard error. On a machine without a sound
// card the ALSA library prints several "ALSA lib ..." lines while SDL probes it, though the failure
// is already reported once, in the program's words, by the wave-out fallback.

namespace platform {

// Keeps the sound drivers' own diagnostics off standard error from now on. Safe to call again; does
// nothing where the drivers are not there.
void SilenceAudioDriverMessages();

}  // namespace platform
