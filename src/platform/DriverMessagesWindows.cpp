#include "platform/DriverMessages.h"

namespace platform {

// Windows' sound drivers report through return values only; nothing reaches standard error.
void SilenceAudioDriverMessages() {}

}  // namespace platform
