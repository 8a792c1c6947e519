#pragma once

#include <string>

// The row count a benchmark works with: N from "--rows N" on its command
// line, or defaultRows without it. An N that is no positive number ends the
// program with a message.
int rowsArgument(int argc, char** argv, int defaultRows);

// A row count as figures print it: "10k", "1M", "6.3M".
std::string rowsLabel(int rows);
