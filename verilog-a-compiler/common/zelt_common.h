// Shared by both passes of the Verilog-A compiler: the run-wide error
// counters, the debug log, the help banner, the number-literal routines and
// the reading of a named branch.
// Token codes and symbol records are each pass's own and live elsewhere.
#pragma once

#include <cstdio>
#include <string>

extern int ZeltCurErrNumber;        // errors counted so far: the pass's exit status
extern int ZeltCurWarnNumber;       // warnings counted so far (first pass)
extern int ZeltCurLineNumber;       // the scanner's current input line, from 1
extern std::string ZeltCurSymName;  // text of the last symbol token ("near" text), whole
extern FILE* DebugFile;             // the debug log "debug_zelt"

// Opens "debug_zelt" in the current directory for writing (before anything
// else), never through a symbolic link: DebugFile stays null, with errno
// set, when it cannot be opened.
void zeltOpenDebugFile();

// Closes the debug log at the end of a run whose exit status is `status`:
// a log that could not be written whole (a full disk) is told on the
// standard error stream ("!! Error : Can not write the Debug File:
// 'debug_zelt' ??") and makes a status of 0 into 1. The status to exit with.
int zeltEndDebugFile(int status);

// Records the text of a symbol token as the "near" text of later messages.
void zeltSetCurSymName(const char* text);

// The parsers' error hook: counts the error and reports it on the standard
// error stream and in the debug log. tokenText is the current token's text.
int zeltReportSyntaxError(const char* message, const char* tokenText);

// The pass's exit status: the error count, capped at 255 so that a count of
// 256 or more never reads as success.
int zeltExitStatus();

// The local variable in which a function that the first passes write holds
// its result until it returns it at its end: an assignment to the function's
// own name sets it, a read of that name reads it, and a function that never
// assigns its name returns 0. Every name of a source begins with a letter,
// and a system name ("$" and a name) reaches the output as "_" and that
// name, so no variable of the source is written with this name.
constexpr const char* kZeltFuncResult = "_0zeltresult";

// The longest token zeltpp's scanner takes: its input buffer. The earlier
// first pass takes a token of any length, its buffer growing to hold it.
constexpr int kZeltMaxTokenLength = 16384;

// Refuses a token of `length` characters, longer than kZeltMaxTokenLength,
// that begins on the current line of the source `fileName`: counts the
// error and reports it, naming the file and the line, on the standard error
// stream and in the debug log.
void zeltRefuseLongToken(const char* fileName, const char* text, int length);

// Text that the first passes write into their generated text. A file name
// between the double quotes of a line marker: a backslash, a double quote,
// a line end or another control character is written as a C string escape.
std::string zeltQuotedFileName(const std::string& name);
// A text written inside a C comment (a comment of the source, a file name in
// a note): "*/" would end the comment there and what follows would be read as
// code, and "/*" is a warning of the C compiler, so a backslash stands
// between the two characters of each.
std::string zeltCommentText(const std::string& text);

void AfficherAide();

int zeltIsInteg(const char* text);
int zeltIsFloat(const char* text);
double zeltStr2Float(const char* text);

// The access text of a branch read through its name, V(br) or I(br)
// (`isVoltage` tells which): the branch stands for the nodes it was declared
// on, `declared` ("a,b", "a,gnd" or the one node "a"). A pair gives V2(a,b)
// or I2(a,b); one node, alone or with the ground, gives V(a) or I(a).
std::string zeltNamedBranchAccess(const std::string& declared, bool isVoltage);
