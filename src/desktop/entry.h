#pragma once

namespace dorvo {

// The program: reads the command line, starts the controller and runs the event loop.
// Returns the process's exit code.
int runDorvo(int argc, char* argv[]);

} // namespace dorvo
