// Blocks damaged on disk or crafted by hand, in a real archive file: every
// read names the module and the hour and gives no figure of that hour, and a
// merge into the hour keeps what it received as conflicts.
#include "archive/blockcodec.h"
#include "archive/sqliteschema.h"
#include "archive/sqlrecord.h"
#include "archivefixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sqlite3.h>

namespace
{

const char* const kModule = "cold room";
// Module 1's block of 12.12.26 10:00, the hour every case damages.
const ReadingTime::Seconds kHour = *ReadingTime::fromCells("12.12.26", "10:00:00") / 3600;
const long long kBlockId = (1ll << 32) | kHour;

const std::vector<std::string> kRows = {"12.12.26;10:00:00;18.8;12.5;;;;;;", "12.12.26;10:00:05;x y;;;;;;;",
                                        "12.12.26;10:00:10;19.0;12.4;;;;;;"};
const std::vector<std::string> kOtherHour = {"12.12.26;11:00:00;18.7;12.6;;;;;;"};

// One block row as the file holds it, read and written past the archive's code.
struct BlockRow {
    long long id = kBlockId;
    long long readings = 0;
    std::string data;
};

BlockRow readBlock(const std::string& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT readings, data FROM blocks WHERE id = ?", -1, &select, nullptr);
    sqlite3_bind_int64(select, 1, kBlockId);
    BlockRow row;
    EXPECT_EQ(sqlite3_step(select), SQLITE_ROW);
    row.readings = sqlite3_column_int64(select, 0);
    row.data.assign(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                    std::size_t(sqlite3_column_bytes(select, 1)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return row;
}

// Replaces the block; with a checksum computed as the archive computes it
// (a crafted block) or the old one kept (damage the checksum should see).
void writeBlock(const std::string& path, const BlockRow& row, bool newChecksum)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db,
                  newChecksum ? "UPDATE blocks SET id = ?, readings = ?, data = ?, crc = ? WHERE id = ?"
                              : "UPDATE blocks SET id = ?, readings = ?, data = ? WHERE id = ?",
                  -1, &update, nullptr),
              SQLITE_OK);
    int at = 1;
    sqlite3_bind_int64(update, at++, row.id);
    sqlite3_bind_int64(update, at++, row.readings);
    sqlite3_bind_blob(update, at++, row.data.data(), int(row.data.size()), SQLITE_TRANSIENT);
    if (newChecksum)
        sqlite3_bind_int64(update, at++, BlockCodec::checksum(std::uint64_t(row.id), row.data));
    sqlite3_bind_int64(update, at++, kBlockId);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(update);
    sqlite3_close(db);
}

// Every block row of the file, to see that nothing changed it.
std::string allBlocks(const std::string& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, readings, crc, hex(data) FROM blocks ORDER BY id", -1, &select,
                       nullptr);
    std::string out;
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int c = 0; c < 4; ++c)
            out.append(reinterpret_cast<const char*>(sqlite3_column_text(select, c)) ?: "NULL").append(" ");
    sqlite3_finalize(select);
    sqlite3_close(db);
    return out;
}

void runSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Every way of reading the module fails with an error naming it and the
// hour, and hands over no reading of the damaged hour.
void expectDamagedReads(const std::string& path, const std::string& hourText)
{
    auto record = Archive::openSqliteArchive(path);
    const auto expectNamed = [&hourText](const std::function<void()>& read) {
        try {
            read();
            ADD_FAILURE() << "the damaged block was read";
        } catch (const Archive::ArchiveError& error) {
            EXPECT_EQ(error.reason(), Archive::ArchiveError::Reason::Damaged);
            const std::string what = error.what();
            EXPECT_NE(what.find("damaged"), std::string::npos) << what;
            EXPECT_NE(what.find(std::string("'") + kModule + "'"), std::string::npos) << what;
            EXPECT_NE(what.find(hourText), std::string::npos) << what;
        }
    };
    std::vector<ReadingTime::Seconds> handed;
    expectNamed([&] {
        record->readPeriod(kModule, {}, [&handed](ReadingTime::Seconds time, const Archive::Cells&) {
            handed.push_back(time);
            return true;
        });
    });
    EXPECT_TRUE(handed.empty());
    std::string lines;
    expectNamed(
        [&] { record->readPeriodLines(kModule, {}, [&lines](std::string_view b) { lines.append(b); }); });
    EXPECT_EQ(lines, "");
}

struct DamageCase {
    const char* name;
    std::function<void(BlockRow&)> change;
    // A crafted block comes with its checksum; damage on disk leaves the old one.
    bool newChecksum;
    const char* hourText = "2026-12-12 10:00";
};

void flipBit(std::string& data, std::size_t byte, int bit)
{
    data[byte] = char(data[byte] ^ (1 << bit));
}

const DamageCase kCases[] = {
    {"a flipped bit in a temperature", [](BlockRow& b) { flipBit(b.data, 3, 0); }, false},
    {"a flipped bit in a second", [](BlockRow& b) { flipBit(b.data, 0, 2); }, false},
    {"a flipped bit in raw cells", [](BlockRow& b) { flipBit(b.data, 14, 1); }, false},
    {"three bytes dropped", [](BlockRow& b) { b.data.erase(4, 3); }, false},
    {"the last byte cut", [](BlockRow& b) { b.data.pop_back(); }, false},
    {"no bytes", [](BlockRow& b) { b.data.clear(); }, false},
    {"one reading more counted", [](BlockRow& b) { ++b.readings; }, false},
    {"one reading fewer counted", [](BlockRow& b) { --b.readings; }, true},
    {"moved to the next hour", [](BlockRow& b) { ++b.id; }, false, "2026-12-12 11:00"},
    {"a second of 4095",
     [](BlockRow& b) {
         b.data = std::string("\xFF\x0F\xD1\xDD\xDD\xDD\xFD", 7);
         b.readings = 1;
     },
     true},
    {"a second of 3600", [](BlockRow& b) { b.data[0] = char(0x10), b.data[1] = char(0x0E); }, true},
    {"minute 68", [](BlockRow& b) { b.data[0] = char(68 * 60 & 0xFF), b.data[1] = char(68 * 60 >> 8); },
     true},
    {"seconds out of order", [](BlockRow& b) { b.data[0] = char(20); }, true},
    {"a second twice", [](BlockRow& b) { b.data[0] = char(5); }, true},
    {"an unknown flag", [](BlockRow& b) { b.data[1] = char(b.data[1] | 0x10); }, true},
    {"padding inside a cell", [](BlockRow& b) { b.data[2] = char(0xF1); }, true},
    {"a cell length past the end", [](BlockRow& b) { b.data[12] = char(0x7F); }, true},
    {"a reading cut inside its codes", [](BlockRow& b) { b.data.pop_back(); }, true},
    {"the year 491967", [](BlockRow& b) { b.id = (1ll << 32) | 0x7FFFFFFF; }, true, "hour 2147483647"},
};

class DamagedBlock : public testing::TestWithParam<DamageCase>
{
  protected:
    void SetUp() override
    {
        mergeRows(*Archive::openSqliteArchive(path), kRows);
        BlockRow row = readBlock(path);
        ASSERT_EQ(row.readings, 3);
        GetParam().change(row);
        writeBlock(path, row, GetParam().newChecksum);
    }
    ArchiveFolder folder;
    const std::string path = folder.file();
};

TEST_P(DamagedBlock, EveryReadNamesModuleAndHour)
{
    expectDamagedReads(path, GetParam().hourText);
}

// The hour's new readings are kept aside, the other hours merged, and the
// damaged block left as it was for whoever mends it.
TEST_P(DamagedBlock, MergeKeepsTheHoursReadingsAsConflicts)
{
    if (std::string(GetParam().hourText) != "2026-12-12 10:00")
        GTEST_SKIP() << "the block moved away from the hour merged into";
    const std::string before = allBlocks(path);
    std::vector<std::string> rows = {"12.12.26;10:30:00;17.0;;;;;;;"};
    rows.insert(rows.end(), kOtherHour.begin(), kOtherHour.end());
    for (Feed feed : {Feed::Cells, Feed::Lines, Feed::LookedUp}) {
        auto record = Archive::openSqliteArchive(path);
        const Archive::MergeCounts counts = mergeRows(*record, rows, kModule, feed);
        EXPECT_EQ(counts.conflicts, 1);
        EXPECT_EQ(counts.present + counts.added, 1);
        const ReadingTime::Seconds hour = *ReadingTime::fromCells("12.12.26", "10:00:00");
        EXPECT_EQ(counts.damagedHours, std::vector<ReadingTime::Seconds>{hour});
    }
    auto record = Archive::openSqliteArchive(path);
    const std::vector<Archive::Conflict> conflicts = record->conflicts(kModule);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].reason, "damaged block");
    EXPECT_EQ(conflicts[0].cells[2], "17.0");
    EXPECT_EQ(allBlocks(path).substr(0, before.size()), before);
    EXPECT_EQ(readingsOf(*record, kModule, {kHour * 3600 + 3600, kHour * 3600 + 7199}), kOtherHour);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBlock, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Twelve bits of second 4095 written over a block by hand: the merge into that
// hour once wrote past its table of the hour's 3,600 seconds.
TEST(DamagedBlockByHand, MergeIntoASecondBeyondTheHourKeepsTheReadings)
{
    ArchiveFolder folder;
    const std::string path = folder.file();
    mergeRows(*Archive::openSqliteArchive(path), kRows);
    runSql(path, "UPDATE blocks SET data=X'FF0FD1DDDDDDFD'");
    const Archive::MergeCounts counts =
        mergeRows(*Archive::openSqliteArchive(path), {"12.12.26;10:59:59;1.0;;;;;;;", kOtherHour[0]});
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.conflicts, 1);
    EXPECT_EQ(counts.damagedHours.size(), 1u);
    auto record = Archive::openSqliteArchive(path);
    ASSERT_EQ(record->conflicts(kModule).size(), 1u);
    EXPECT_EQ(record->conflicts(kModule)[0].reason, "damaged block");
    expectDamagedReads(path, "2026-12-12 10:00");
}

// A version 1 archive of one module with one import.
constexpr const char* kVersion1Entries = R"sql(
INSERT INTO modules(id, name, readings) VALUES (1, 'cold room', 5);
INSERT INTO imports VALUES (1, '2026-12-12T12:00:00Z', 1, 'test', NULL, NULL, 0, 5, 5, 0, 1, 0);
)sql";

// A version 1 file with the blocks of two hours, written as that version
// wrote them (no checksum column), and one conflict.
void writeVersion1(const std::string& path)
{
    runSql(path, kSchemaOneTables);
    runSql(path, kVersion1Entries);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO blocks(id, readings, data) VALUES (?, ?, ?)", -1, &insert, nullptr);
    const std::vector<std::vector<std::string>> hours = {
        kRows, {"12.12.26;11:00:00;18.7;12.6;;;;;;", "12.12.26;11:59:59;5;;;;;;;"}};
    for (std::size_t h = 0; h < hours.size(); ++h) {
        std::string data;
        for (const std::string& line : hours[h]) {
            const Row row(line);
            const int second = int(*ReadingTime::fromCells(row.cells[0], row.cells[1]) % 3600);
            BlockCodec::appendReading(data, second, row.view());
        }
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, kBlockId + (long long)h);
        sqlite3_bind_int64(insert, 2, (long long)hours[h].size());
        sqlite3_bind_blob(insert, 3, data.data(), int(data.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    }
    sqlite3_finalize(insert);
    std::string conflict;
    BlockCodec::appendReading(conflict, 0, Row("12.12.26;10:00:00;18.9;12.5;;;;;;").view());
    sqlite3_prepare_v2(db, "INSERT INTO conflicts(import_id, module_id, time, cells) VALUES (1, 1, ?, ?)", -1,
                       &insert, nullptr);
    sqlite3_bind_int64(insert, 1, kHour * 3600);
    sqlite3_bind_blob(insert, 2, conflict.data(), int(conflict.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

long long sqlValue(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &select, nullptr);
    const long long value = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int64(select, 0) : -1;
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

TEST(BlockChecksum, UpgradeGivesEveryBlockOfAnOlderFileItsChecksum)
{
    ArchiveFolder folder;
    const std::string path = folder.file();
    writeVersion1(path);
    {
        auto record = Archive::openSqliteArchive(path);
        EXPECT_EQ(readingsOf(*record).size(), 5u);
        ASSERT_EQ(record->conflicts(kModule).size(), 1u);
        EXPECT_EQ(record->conflicts(kModule)[0].reason, "");
    }
    EXPECT_EQ(sqlValue(path, "PRAGMA user_version"), SqliteSchema::kVersion);
    EXPECT_EQ(sqlValue(path, "SELECT count(*) FROM blocks WHERE crc IS NOT NULL"), 2);
    // The checksums are those a merge stores: a byte changed afterwards is seen.
    BlockRow row = readBlock(path);
    flipBit(row.data, 3, 0);
    writeBlock(path, row, false);
    expectDamagedReads(path, "2026-12-12 10:00");
}

// A block that no checksum covers is read nowhere.
TEST(BlockChecksum, BlockWithoutChecksumIsDamaged)
{
    ArchiveFolder folder;
    const std::string path = folder.file();
    mergeRows(*Archive::openSqliteArchive(path), kRows);
    runSql(path, "UPDATE blocks SET crc = NULL");
    expectDamagedReads(path, "2026-12-12 10:00");
}

} // namespace
