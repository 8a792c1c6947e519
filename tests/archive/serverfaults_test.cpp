// The archive on a PostgreSQL server when the server is not what a merge
// needs: unreachable, another program's, a role that may only read, gone in
// the middle of a merge. The message names the server without its password,
// and nothing half-merged stays.
#include "archivefixture.h"

#include "archive/archivelocation.h"
#include "audit/verification.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

std::vector<std::string> hourOf(int hour, const char* value)
{
    std::vector<std::string> lines;
    for (int second = 0; second < 3600; second += 10) {
        char line[64];
        std::snprintf(line, sizeof line, "12.12.26;%02d:%02d:%02d;%s;;;;;;;", hour, second / 60, second % 60,
                      value);
        lines.push_back(line);
    }
    return lines;
}

Archive::ArchiveError openingError(const std::string& location, Archive::OpenMode mode)
{
    try {
        Archive::openArchive(location, mode);
    } catch (const Archive::ArchiveError& error) {
        return error;
    }
    ADD_FAILURE() << "opened " << location;
    return Archive::ArchiveError("");
}

TEST(ServerArchive, AServerThatIsNotThereIsNamedWithoutThePassword)
{
    const std::string location = "postgresql://kestrova:secret@/kestrova?host=/nonexistent&connect_timeout=2";
    const Archive::ArchiveError error = openingError(location, Archive::OpenMode::Write);
    EXPECT_EQ(error.reason(), Archive::ArchiveError::Reason::CannotOpen);
    const std::string message = error.what();
    EXPECT_NE(message.find("postgresql://kestrova@/nonexistent/kestrova"), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
}

TEST(ServerArchive, ADatabaseOfAnotherProgramIsRefusedAndLeftAsItWas)
{
    SKIP_WITHOUT(Store::Postgresql);
    StoreArchive archive(Store::Postgresql);
    runOnServer("CREATE TABLE orders(id int); INSERT INTO orders VALUES (7)", archive.location());
    for (const Archive::OpenMode mode : {Archive::OpenMode::Write, Archive::OpenMode::Read}) {
        const Archive::ArchiveError error = openingError(archive.location(), mode);
        EXPECT_EQ(error.reason(), Archive::ArchiveError::Reason::NotAnArchive);
        EXPECT_NE(std::string(error.what()).find("another program"), std::string::npos) << error.what();
    }
    runOnServer("DO $$ BEGIN IF (SELECT count(*) FROM pg_class WHERE relname = 'modules') > 0 "
                "THEN RAISE 'tables were made'; END IF; END $$",
                archive.location());
}

// The README's grants: a reader reads everything and is refused every write by the server.
TEST(ServerArchive, AReadOnlyRoleReadsAndIsToldWhenItWrites)
{
    SKIP_WITHOUT(Store::Postgresql);
    StoreArchive archive(Store::Postgresql);
    mergeRows(*archive.open(), hourOf(10, "4,5"));
    const std::string reader = "kestrova_reader_" + std::to_string(::getpid());
    runOnServer("DROP ROLE IF EXISTS " + reader + "; CREATE ROLE " + reader + " LOGIN");
    runOnServer("GRANT CONNECT ON DATABASE " + archive.database() + " TO " + reader +
                    "; GRANT USAGE ON SCHEMA public TO " + reader +
                    "; GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + reader,
                archive.location());
    std::string asReader = archive.location();
    asReader.replace(asReader.find("user=postgres"), 13, "user=" + reader);
    {
        auto record = Archive::openArchive(asReader, Archive::OpenMode::Read);
        EXPECT_EQ(readingsOf(*record).size(), 360u);
        auto writable = Archive::openArchive(asReader);
        try {
            mergeRows(*writable, hourOf(11, "4,6"));
            ADD_FAILURE() << "a reader merged";
        } catch (const Archive::ArchiveError& error) {
            EXPECT_EQ(error.reason(), Archive::ArchiveError::Reason::ReadOnly) << error.what();
            EXPECT_NE(std::string(error.what()).find("permission denied"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(readingsOf(*archive.open()).size(), 360u);
    runOnServer("DROP DATABASE " + archive.database() + " WITH (FORCE)");
    runOnServer("DROP ROLE " + reader);
}

// Someone with the database's rights goes around Kestrova: a trigger
// switched off, an entry rewritten, an hour deleted. A writing opening
// refuses the database; verify, which inspects, names each change.
TEST(ServerArchive, WhatWasChangedBehindTheTrailIsFound)
{
    SKIP_WITHOUT(Store::Postgresql);
    StoreArchive archive(Store::Postgresql);
    mergeRows(*archive.open(), hourOf(10, "4,5"));
    mergeRows(*archive.open(), hourOf(11, "4,6"));
    const auto findingsOf = [&archive] {
        auto inspected = archive.open(Archive::OpenMode::Inspect);
        std::string findings;
        for (const std::string& finding : Audit::verify(*inspected, {}).findings)
            findings += finding + "\n";
        return findings;
    };
    runOnServer("DELETE FROM blocks WHERE id = (SELECT max(id) FROM blocks)", archive.location());
    EXPECT_NE(findingsOf().find("11:00"), std::string::npos) << findingsOf();

    runOnServer("ALTER TABLE audit_entries DISABLE TRIGGER audit_entries_never_change; "
                "UPDATE audit_entries SET reason = 'nothing happened' WHERE id = 2",
                archive.location());
    const Archive::ArchiveError refused = openingError(archive.location(), Archive::OpenMode::Write);
    EXPECT_EQ(refused.reason(), Archive::ArchiveError::Reason::NotAnArchive);
    EXPECT_NE(std::string(refused.what()).find("audit_entries_never_change"), std::string::npos)
        << refused.what();
    auto inspected = archive.open(Archive::OpenMode::Inspect);
    EXPECT_EQ(inspected->schemaFindings().size(), 1u);
    EXPECT_TRUE(inspected->chainProblem());
    EXPECT_NE(findingsOf().find("audit entry 2 (merge"), std::string::npos) << findingsOf();
}

// A cluster of the test's own, crashed while a merge is open and started again.
class OwnCluster
{
  public:
    OwnCluster()
    {
        char pattern[] = "/tmp/kestrova-pg-own-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        std::filesystem::remove(m_dir);
        started = run("start");
    }
    ~OwnCluster() { run("stop"); }
    bool run(const char* verb) const
    {
        const std::string command =
            std::string("bash '") + KESTROVA_PG_CLUSTER_SCRIPT + "' " + verb + " '" + m_dir + "' >/dev/null";
        return std::system(command.c_str()) == 0;
    }
    // The test clusters skip waiting for the disk at commit; this one must keep what it committed.
    std::string location() const
    {
        return "postgresql:///postgres?host=" + m_dir + "&user=postgres&options=-csynchronous_commit%3Don";
    }
    bool started = false;

  private:
    std::string m_dir;
};

TEST(ServerArchive, AServerGoneInTheMiddleOfAMergeKeepsNothingOfItAndTheNextMergeCompletes)
{
    SKIP_WITHOUT(Store::Postgresql);
    OwnCluster cluster;
    ASSERT_TRUE(cluster.started);
    mergeRows(*Archive::openArchive(cluster.location()), hourOf(9, "4,0"));
    {
        auto record = Archive::openArchive(cluster.location());
        Archive::ImportSource source;
        source.module = "cold room";
        source.origin = "test";
        auto merge = record->beginMerge(source);
        for (int hour = 10; hour < 14; ++hour)
            for (const std::string& line : hourOf(hour, "4,5"))
                merge->addLine(fileLineOf(line));
        ASSERT_TRUE(cluster.run("crash"));
        try {
            merge->commit();
            ADD_FAILURE() << "a merge committed to a stopped server";
        } catch (const Archive::ArchiveError& error) {
            EXPECT_NE(std::string(error.what()).find("postgresql://postgres@"), std::string::npos)
                << error.what();
        }
    }
    ASSERT_TRUE(cluster.run("resume"));
    auto record = Archive::openArchive(cluster.location());
    EXPECT_EQ(readingsOf(*record).size(), 360u);
    EXPECT_EQ(record->imports("cold room").size(), 1u);
    const Archive::MergeCounts again = mergeRows(*record, hourOf(10, "4,5"));
    EXPECT_EQ(again.added, 360);
    EXPECT_EQ(readingsOf(*record).size(), 720u);
    EXPECT_FALSE(record->chainProblem());
}

} // namespace
