#include "platform/Display.h"

namespace platform {

// These systems keep no display values of their own: the desktop mode answers.
bool ReadSystemDisplaySettings(TDisplaySettingsText&) {
    return false;
}

}  // namespace platform
