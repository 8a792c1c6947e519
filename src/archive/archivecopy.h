#pragma once

#include <string>

namespace Archive
{

class SqlRecord;

struct CopyCounts {
    long long modules = 0;
    long long readings = 0;
    long long entries = 0;
};

// Copies every row of every table of `from` into `to`, a new archive of
// either store (createCopyTarget), with its ids, bytes and audit entries as
// they are, then appends one entry to the copy's trail saying whence it
// came (`fromShown`). One read of the source, one write of the target: a
// copy that fails leaves no half of it.
CopyCounts copyArchive(SqlRecord& from, SqlRecord& to, const std::string& fromShown);

} // namespace Archive
