// An archive written by an older Kestrova is brought to today's schema at its
// first writable opening, in one transaction, with every reading kept.
#include "archive/sqliteschema.h"
#include "archivefixture.h"

#include "archive/sqlrecord.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace
{

long long sqlValue(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

const std::vector<std::string> kRows = {"12.12.26;10:00:00;4,5;;;;;;;", "12.12.26;10:00:05;4,6;;;;;;;"};

// A version-1 file holding the rows of kRows (their blocks are copied from a
// file of today's making: the block bytes did not change) and one conflict
// stored twice, as the first version did at every re-merge.
std::string versionOneArchive(const ArchiveFolder& folder)
{
    const std::string today = folder.file("today.sqlite");
    {
        auto record = Archive::openSqliteArchive(today);
        mergeRows(*record, kRows);
        mergeRows(*record, {"12.12.26;10:00:05;9,9;;;;;;;"});
    }
    const std::string old = folder.file("old.sqlite");
    runSql(old, kSchemaOneTables);
    const std::string copy =
        "ATTACH '" + today +
        "' AS today;"
        "INSERT INTO modules SELECT * FROM today.modules;"
        "INSERT INTO blocks(id, readings, data) SELECT id, readings, data FROM today.blocks;"
        "INSERT INTO imports SELECT id, imported_at, module_id, origin, settings, clock_offset, cut, "
        "received, "
        "added, present, conflicts, skipped FROM today.imports;";
    const std::string conflictTwice = "INSERT INTO conflicts(import_id, module_id, time, cells) "
                                      "SELECT import_id, module_id, time, cells FROM today.conflicts;";
    runSql(old, (copy + conflictTwice + conflictTwice).c_str());
    return old;
}

TEST(Upgrade, AnOlderArchiveIsUpgradedInPlaceKeepingItsReadings)
{
    ArchiveFolder folder;
    const std::string old = versionOneArchive(folder);
    auto record = Archive::openSqliteArchive(old);
    EXPECT_EQ(readingsOf(*record),
              (std::vector<std::string>{"12.12.26;10:00:00;4,5;;;;;;;", "12.12.26;10:00:05;4,6;;;;;;;"}));
    EXPECT_EQ(sqlValue(old, "PRAGMA user_version"), SqliteSchema::kVersion);
    EXPECT_EQ(sqlValue(old, "SELECT count(*) FROM conflicts"), 1) << "a conflict stored twice is kept once";
    EXPECT_EQ(sqlValue(old, "SELECT count(*) FROM sqlite_master WHERE name = 'settings_writes'"), 1);
    // Further merges work on the upgraded file.
    EXPECT_EQ(mergeRows(*record, {"12.12.26;10:00:10;4,7;;;;;;;"}).added, 1);
}

// Reading never writes, so an older file read stays of its version; every
// reading command still sees it whole, with nothing of what it could not hold.
TEST(Upgrade, AnOlderArchiveIsReadWithoutUpgradingIt)
{
    ArchiveFolder folder;
    const std::string old = versionOneArchive(folder);
    const std::string before = fileBytes(old);
    {
        auto record = Archive::openSqliteArchive(old, Archive::OpenMode::Read);
        EXPECT_EQ(readingsOf(*record), kRows);
        EXPECT_TRUE(record->damagedHours().empty());
        EXPECT_TRUE(record->settingsWrites("cold room").empty());
        const std::vector<Archive::Conflict> conflicts = record->conflicts("cold room");
        ASSERT_EQ(conflicts.size(), 2u);
        EXPECT_EQ(conflicts[0].cells[2], "9,9");
        EXPECT_EQ(conflicts[0].archived[2], "4,6");
        EXPECT_EQ(conflicts[0].reason, "");
        EXPECT_EQ(record->modules().size(), 1u);
    }
    EXPECT_EQ(fileBytes(old), before);
    EXPECT_EQ(sqlValue(old, "PRAGMA user_version"), 1);
}

TEST(Upgrade, AFileMadeNewHoldsTheSameSchemaAsAnUpgradedOne)
{
    ArchiveFolder folder;
    const std::string old = versionOneArchive(folder);
    Archive::openSqliteArchive(old);
    const std::string fresh = folder.file("fresh.sqlite");
    Archive::openSqliteArchive(fresh);
    auto schemaOf = [](const std::string& path) {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        std::string schema;
        sqlite3_open(path.c_str(), &db);
        sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name", -1, &statement,
                           nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < 3; ++c)
                if (const unsigned char* text = sqlite3_column_text(statement, c))
                    schema.append(reinterpret_cast<const char*>(text)).push_back('\n');
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return schema;
    };
    EXPECT_EQ(schemaOf(old), schemaOf(fresh));
}

TEST(Upgrade, AConflictReMergedFromTheSameDownloadIsStoredOnce)
{
    ArchiveFolder folder;
    auto record = Archive::openSqliteArchive(folder.file());
    mergeRows(*record, kRows);
    const std::vector<std::string> other = {"12.12.26;10:00:05;9,9;;;;;;;"};
    for (int night = 0; night < 3; ++night)
        EXPECT_EQ(mergeRows(*record, other).conflicts, 1);
    EXPECT_EQ(static_cast<Archive::SqlRecord&>(*record).conflicts("cold room").size(), 1u);
}

} // namespace
