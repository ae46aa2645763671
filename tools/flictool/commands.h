// SPDX-License-Identifier: MIT
// The flictool commands. Each takes its arguments after the command word and
// returns the exit code: 0 done, 1 the file could not be used, 2 usage error.
#pragma once

int CmdInfo(int argc, char **argv);
int CmdSums(int argc, char **argv);
int CmdFrames(int argc, char **argv);
int CmdBench(int argc, char **argv);
int CmdCheck(int argc, char **argv);
int CmdGif(int argc, char **argv);
int CmdWebp(int argc, char **argv);
int CmdUnpack(int argc, char **argv);
int CmdPack(int argc, char **argv);
int CmdSound(int argc, char **argv);

// Prints the usage to stderr and returns 2.
int UsageError(const char *why);
