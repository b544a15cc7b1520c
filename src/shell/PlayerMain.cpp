// Program entry of the player-only build (tarvex-player): the demo without edit mode, linked
// without the edit session, the overlay and the control socket.
#include "shell/Program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, {}); }
