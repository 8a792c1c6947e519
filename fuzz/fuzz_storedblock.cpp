// Any bytes as an archive's stored block of one hour, in a real SQLite file:
// reading the module and merging rows into that hour either fail as a
// damaged block (the reads with an error naming it, the merge keeping the
// hour's rows as conflicts and the block as it was) or give readings whole
// and in order, the export's lines the same as the readings' cells.
//
// Input: the block's reading count, a byte of choices, then the block's bytes.
#include "fuzzcheck.h"

#include "archive/blockcodec.h"
#include "archive/sqlitearchive.h"
#include "archive/sqlrecord.h"
#include "archive/storedblock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{

const std::string kModule = "cold room";
// 12.12.26 10:00 on the module's clock, and the hour after it.
const ReadingTime::Seconds kHour =
    *ReadingTime::fromCells("12.12.26", "10:00:00") / BlockCodec::kBlockSeconds;

// The rows merged into the hour: codes, raw cells, column 10, the hour's ends.
const std::vector<std::vector<std::string>> kRows = {
    {"12.12.26", "10:00:00", "18.8", "12.5", "", "", "", "", "", "", ""},
    {"12.12.26", "10:29:59", "x y", "", "", "", "", "", "", "", "pozn"},
    {"12.12.26", "10:59:59", "-0,4", "", "", "", "", "", "", "", "12,5"},
    {"12.12.26", "11:00:00", "1", "2", "3", "4", "5", "6", "7", "8", ""},
};

struct Scratch {
    std::string folder;
    std::unique_ptr<Archive::Record> owned;
    Archive::SqlRecord* record = nullptr;
    long long blockId = 0;
    int uses = 0;
};

std::string folderForRuns()
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/kestrova-fuzz-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

void merge(Archive::Record& record, const std::vector<std::vector<std::string>>& rows)
{
    auto merge = record.beginMerge({kModule, "fuzz", std::nullopt, std::nullopt, false});
    for (const std::vector<std::string>& row : rows) {
        Archive::Cells cells{};
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = row[c];
        merge->addRow(cells);
    }
    merge->commit();
}

// A fresh archive now and then, so that import entries do not pile up.
Scratch& scratch()
{
    static Scratch archive;
    if (archive.record && ++archive.uses < 500)
        return archive;
    if (archive.folder.empty()) {
        archive.folder = folderForRuns();
        FUZZ_CHECK(!archive.folder.empty());
        std::atexit([] { std::filesystem::remove_all(archive.folder); });
    }
    archive.record = nullptr;
    archive.owned.reset();
    const std::string path = archive.folder + "/archive.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
    archive.owned = Archive::openSqliteArchive(path);
    archive.record = static_cast<Archive::SqlRecord*>(archive.owned.get());
    // The scratch file needs no durability; syncing would only slow the runs.
    archive.record->db().exec("PRAGMA synchronous = OFF");
    merge(*archive.record, {kRows[0]});
    archive.blockId = Archive::blockId(1, kHour);
    archive.uses = 0;
    return archive;
}

void storeBlock(Scratch& archive, long long readings, std::string_view data, bool rightChecksum)
{
    SqlStatement store(archive.record->db(),
                       "UPDATE blocks SET readings = ?, data = ?, crc = ? WHERE id = ?");
    store.bind(1, readings).bindBlob(2, data);
    if (rightChecksum)
        store.bind(3, (long long)BlockCodec::checksum(std::uint64_t(archive.blockId), data));
    else
        store.bindNull(3);
    store.bind(4, archive.blockId).run();
}

std::string storedBlock(Scratch& archive)
{
    SqlStatement load(archive.record->db(), "SELECT readings, crc, data FROM blocks WHERE id = ?");
    load.bind(1, archive.blockId);
    FUZZ_CHECK(load.step());
    return std::to_string(load.integer(0)) + ":" + (load.isNull(1) ? "-" : std::to_string(load.integer(1))) +
           ":" + std::string(load.blob(2));
}

// The module's readings as lines built from their cells, and their times;
// false when the read failed as a damaged block.
bool readCells(Archive::Record& record, std::string& lines, std::vector<ReadingTime::Seconds>& times)
{
    try {
        times.clear();
        lines.clear();
        record.readPeriod(kModule, {}, [&](ReadingTime::Seconds time, const Archive::Cells& cells) {
            FUZZ_CHECK(ReadingTime::fromCells(cells[0], cells[1]) == time);
            times.push_back(time);
            for (std::string_view cell : cells)
                lines.append(cell).push_back(';');
            lines.append("\r\n");
            return true;
        });
        return true;
    } catch (const Archive::ArchiveError& error) {
        FUZZ_CHECK(error.reason() == Archive::ArchiveError::Reason::Damaged);
        FUZZ_CHECK(std::string_view(error.what()).find("'cold room', hour 2026-12-12 10:00") !=
                   std::string_view::npos);
        return false;
    }
}

bool readLines(Archive::Record& record, std::string& lines)
{
    try {
        lines.clear();
        record.readPeriodLines(kModule, {}, [&lines](std::string_view piece) { lines.append(piece); });
        return true;
    } catch (const Archive::ArchiveError& error) {
        FUZZ_CHECK(error.reason() == Archive::ArchiveError::Reason::Damaged);
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    Scratch& run = scratch();
    const long long readings = data[0];
    const bool rightChecksum = (data[1] & 1) == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    storeBlock(run, readings, bytes, rightChecksum);
    const bool damaged = !rightChecksum || BlockCodec::damage(kHour, bytes, readings) != nullptr;

    std::string cellLines, exported;
    std::vector<ReadingTime::Seconds> times;
    FUZZ_CHECK(readCells(*run.record, cellLines, times) == !damaged);
    FUZZ_CHECK(readLines(*run.record, exported) == !damaged);
    if (!damaged) {
        FUZZ_CHECK(exported == cellLines);
        // The hour's readings, then the one reading of the next hour once merged.
        const long long inHour = std::count_if(times.begin(), times.end(), [](ReadingTime::Seconds time) {
            return time / BlockCodec::kBlockSeconds == kHour;
        });
        FUZZ_CHECK(inHour == readings);
        FUZZ_CHECK(times.size() - std::size_t(inHour) <= 1);
        for (std::size_t i = 0; i < times.size(); ++i)
            FUZZ_CHECK(i == 0 || times[i - 1] < times[i]);
    }

    const std::string before = storedBlock(run);
    auto merging = run.record->beginMerge({kModule, "fuzz", std::nullopt, std::nullopt, false});
    for (const std::vector<std::string>& row : kRows) {
        Archive::Cells cells{};
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = row[c];
        if (data[1] & 2) {
            std::string line;
            for (std::string_view cell : cells)
                line.append(cell).push_back(';');
            merging->addLine(line);
        } else {
            merging->addRow(cells);
        }
    }
    const Archive::MergeCounts counts = merging->commit();
    FUZZ_CHECK(counts.received == (long long)kRows.size());
    FUZZ_CHECK(counts.added + counts.present + counts.conflicts + counts.skipped == counts.received);
    if (damaged) {
        FUZZ_CHECK(counts.damagedHours.size() == 1 &&
                   counts.damagedHours[0] == kHour * BlockCodec::kBlockSeconds);
        FUZZ_CHECK(counts.conflicts >= 3);
        FUZZ_CHECK(storedBlock(run) == before);
        return 0;
    }
    FUZZ_CHECK(counts.damagedHours.empty());
    FUZZ_CHECK(readCells(*run.record, cellLines, times));
    FUZZ_CHECK(readLines(*run.record, exported));
    FUZZ_CHECK(exported == cellLines);
    for (const std::vector<std::string>& row : kRows) {
        const ReadingTime::Seconds time = *ReadingTime::fromCells(row[0], row[1]);
        FUZZ_CHECK(std::find(times.begin(), times.end(), time) != times.end());
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        FUZZ_CHECK(times[i - 1] < times[i]);
    return 0;
}
