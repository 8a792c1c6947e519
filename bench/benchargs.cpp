#include "benchargs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int rowsArgument(int argc, char** argv, int defaultRows)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") != 0)
            continue;
        char* end = nullptr;
        const long rows = std::strtol(argv[i + 1], &end, 10);
        if (*end != '\0' || rows < 1 || rows > 100'000'000) {
            std::fprintf(stderr, "--rows wants a row count from 1 to 100000000, not %s\n", argv[i + 1]);
            std::exit(2);
        }
        return int(rows);
    }
    return defaultRows;
}

std::string rowsLabel(int rows)
{
    char text[32];
    if (rows >= 1'000'000)
        std::snprintf(text, sizeof text, "%gM", rows / 1e6);
    else if (rows >= 1'000)
        std::snprintf(text, sizeof text, "%gk", rows / 1e3);
    else
        std::snprintf(text, sizeof text, "%d", rows);
    return text;
}
