// The compile chain as both first passes drive it: the programs after the
// first pass run without a shell, each waited for, with its exit status
// read from waitpid.
#pragma once

#include <string>
#include <vector>

// Runs one program found through PATH, without a shell, and waits for it.
// stdoutFd >= 0 becomes its standard output. Returns its exit status, or a
// non-zero status when it could not be started or ended by a signal.
int zeltRunProgram(const std::vector<std::string>& argv, int stdoutFd);

// A file name handed to a program as an operand: one that begins with "-"
// would be taken for an option, so it is given as "./" followed by the name.
std::string zeltOperand(const std::string& name);

// Pauses the process (milliseconds, at most 30000; a longer pause ends the
// process with status 1).
void xdelayms(int milliseconds);

// Runs the preprocessor on the intermediate file into "<stem>eq.cpp" and
// then the second pass into "<stem>eq.c"; returns the first non-zero exit
// status, or 0. logLine (may be null) receives each command line.
int zeltRunChain(const std::string& intermediate, const std::string& stem,
                 void (*logLine)(const std::string& line));
