// Starting a program with an argument vector (never through a shell) and
// waiting for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts program (a system path, or a bare name looked up in PATH) with args
// as argv[1..], in workDir when it is not empty. The child inherits no descriptor of ours (all are close-on-exec).
// Returns the process id, or -1.
pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workDir = {});

// Waits for the child to end: its exit code, 128 + signal when a signal ended
// it, -1 when it cannot be waited for.
int WaitProcess(pid_t pid);

// Runs a program to its end, feeding it stdinData (when not null) and
// collecting its standard output (when stdoutData is not null; at most
// maxOutput bytes). A program still running after timeoutMs (> 0) is killed.
// Returns the exit code as WaitProcess does, -1 when it could not start or
// timed out.
int RunProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string* stdinData, std::string* stdoutData, int timeoutMs = 0,
               size_t maxOutput = 64u << 20);
