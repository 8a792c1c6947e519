#pragma once

// The row count a benchmark works with: N from "--rows N" on its command
// line, or defaultRows without it. An N that is no positive number ends the
// program with a message.
int rowsArgument(int argc, char** argv, int defaultRows);
