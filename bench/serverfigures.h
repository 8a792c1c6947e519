#pragma once

#include "benchreport.h"

#include <filesystem>
#include <string>

// The archive on a PostgreSQL server beside the SQLite file, in the same run
// of bench_archive --store postgresql: a cluster of the bench's own (durable,
// as the file is), the module of the SQLite figures merged into it, a report
// of it from both, and twenty modules merged by one process and by four.
struct SqliteBaseline {
    std::string cli;
    std::string port;
    double downloadSeconds = 0;
    // The SQLite archive holding module m1, as its figures left it.
    std::filesystem::path archive;
    std::filesystem::path folder;
    int rows = 0;
};

void serverFigures(BenchReport& report, const SqliteBaseline& baseline, const std::string& self);

// Child mode of bench_archive: `rows` generated readings merged as `module` into `location`.
int mergeGeneratedInto(const std::string& location, const std::string& module, int rows);
