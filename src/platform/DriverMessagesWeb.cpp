#include "platform/DriverMessages.h"

namespace platform {

// The browser's audio reports through the page; nothing reaches standard error.
void SilenceAudioDriverMessages() {}

}  // namespace platform
