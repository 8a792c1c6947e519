// The audit trail as an inspector and a nightly job meet it: the clock
// found wrong at a download, the head a report prints checked later, the
// whole record verified after someone edited the file.
#include "archivefixture.h"
#include "cliprocess.h"
#include "emulatorprocess.h"

#include "archive/sqlitearchive.h"

#include <gtest/gtest.h>

namespace
{

std::vector<std::string> archiveArguments(const EmulatorProcess& emulator, const std::string& archive,
                                          std::vector<std::string> more = {})
{
    std::vector<std::string> arguments = {
        "archive", "--port", std::to_string(emulator.port()), "--archive", archive, "--module", "cold room"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("127.0.0.1");
    return arguments;
}

CliRunOptions hostClock(const char* state)
{
    CliRunOptions options;
    options.wrapper = {"/usr/bin/env", std::string("KESTROVA_HOST_CLOCK=") + state};
    return options;
}

long long countOf(const std::string& text, const std::string& what)
{
    long long count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A module whose clock stands years back, read by a computer whose own
// clock is not synchronised: both said, recorded once while they last, and
// the clock warned of.
TEST(AuditCli, AClockFoundWrongIsSaidRecordedAndWarnedOf)
{
    ArchiveFolder folder;
    EmulatorProcess emulator({"--rows", "20", "--interval", "5", "--clock", "01.01.20 00:00:00"});
    CliRun run = runCli(archiveArguments(emulator, folder.file()), hostClock("unsynchronised"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("from this computer's (more than 60 s)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("this computer's clock is not synchronised"), std::string::npos) << run.err;
    run = runCli(archiveArguments(emulator, folder.file()), hostClock("unsynchronised"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string trail = runCli({"audit", "--archive", folder.file()}).out;
    EXPECT_EQ(countOf(trail, "\tclock\t"), 1) << trail;
    EXPECT_NE(trail.find("(beyond 60 s); computer clock not synchronised"), std::string::npos) << trail;
    const std::string alarms = runCli({"alarms", "list", "--archive", folder.file()}).out;
    EXPECT_NE(alarms.find("\twarning\tclock\t60\t"), std::string::npos) << alarms;
    const auto record = Archive::openSqliteArchive(folder.file(), Archive::OpenMode::Read);
    EXPECT_EQ(record->imports("cold room").back().source.hostClockSynchronised, false);
}

TEST(AuditCli, SetClockBeyondCorrectsTheClockAfterTheDownloadAndSaysWhy)
{
    ArchiveFolder folder;
    EmulatorProcess emulator({"--rows", "20", "--interval", "5", "--clock", "01.01.20 00:00:00"});
    const CliRun run = runCli(archiveArguments(emulator, folder.file(), {"--set-clock-beyond", "2m"}),
                              hostClock("synchronised"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("s off; it is set to"), std::string::npos) << run.err;
    const auto record = Archive::openSqliteArchive(folder.file(), Archive::OpenMode::Read);
    ASSERT_EQ(record->settingsWrites("cold room").size(), 1u);
    const std::string trail = runCli({"audit", "--archive", folder.file()}).out;
    EXPECT_NE(trail.find("why: kestrova-cli archive --set-clock-beyond 2m: the module's clock was"),
              std::string::npos)
        << trail;
    EXPECT_EQ(runCli({"archive", "--set-clock-beyond", "soon", "127.0.0.1"}).exitCode, 2);
}

// What a report printed is checked later against the trail: verify finds
// the head, verify-report the saved text; after an edit verify says where.
TEST(AuditCli, AReportsHeadAndTextAreCheckedLater)
{
    ArchiveFolder folder;
    EmulatorProcess emulator({"--rows", "40", "--interval", "5", "--clock", "12.12.26 02:00:00"});
    ASSERT_EQ(runCli(archiveArguments(emulator, folder.file()), hostClock("synchronised")).exitCode, 0);
    const CliRun report = runCli({"report", "--archive", folder.file(), "--json"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const std::size_t at = report.out.find("\"chain_head\": \"");
    ASSERT_NE(at, std::string::npos) << report.out;
    const std::string head = report.out.substr(at + 15, 64);
    const std::string saved = folder.file("report.json");
    {
        std::FILE* file = std::fopen(saved.c_str(), "wb");
        std::fwrite(report.out.data(), 1, report.out.size(), file);
        std::fclose(file);
    }
    CliRun verify = runCli({"verify", "--archive", folder.file(), "--head", head});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_EQ(verify.out.rfind("ok: ", 0), 0u) << verify.out;
    const CliRun checked = runCli({"verify-report", saved, "--archive", folder.file()});
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_NE(checked.out.find("written "), std::string::npos) << checked.out;

    runSql(folder.file(), "UPDATE blocks SET data = data || x'00' WHERE id = (SELECT min(id) FROM blocks);");
    verify = runCli({"verify", "--archive", folder.file(), "--head", head});
    EXPECT_EQ(verify.exitCode, 6);
    EXPECT_NE(verify.out.find("module 'cold room', hour 2026-12-12 01:00"), std::string::npos) << verify.out;
    EXPECT_NE(verify.err.find("does not verify"), std::string::npos) << verify.err;
}

TEST(AuditCli, AnEditedEntryIsWarnedOfByEveryCommandAndTheTrailListsWhoAndWhy)
{
    ArchiveFolder folder;
    EmulatorProcess emulator({"--rows", "40", "--interval", "5", "--clock", "12.12.26 02:00:00"});
    ASSERT_EQ(runCli(archiveArguments(emulator, folder.file()), hostClock("synchronised")).exitCode, 0);
    ASSERT_EQ(runCli({"alarms", "pause", "--archive", folder.file(), "--module", "cold room", "--for", "1h",
                      "--reason", "defrost"})
                  .exitCode,
              0);
    const CliRun json = runCli({"audit", "--archive", folder.file(), "--module", "cold room", "--json"});
    EXPECT_NE(json.out.find("\"action\": \"alarms paused\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"reason\": \"defrost\""), std::string::npos) << json.out;
    runSql(folder.file(), "DROP TRIGGER audit_entries_never_change; UPDATE audit_entries SET reason = 'none' "
                          "WHERE action = 'alarms paused'; "
                          "CREATE TRIGGER audit_entries_never_change BEFORE UPDATE ON audit_entries\n"
                          "    BEGIN SELECT RAISE(ABORT, 'audit entries are never changed'); END;");
    const CliRun modules = runCli({"modules", "--archive", folder.file()});
    EXPECT_EQ(modules.exitCode, 0);
    EXPECT_NE(modules.err.find("does not verify"), std::string::npos) << modules.err;
    runSql(folder.file(), "DROP TRIGGER audit_entries_never_change;");
    EXPECT_EQ(runCli({"modules", "--archive", folder.file()}).exitCode, 3) << "only check and verify open it";
    const CliRun check = runCli({"check", "--archive", folder.file()});
    EXPECT_EQ(check.exitCode, 6);
    EXPECT_NE(check.out.find("lacks Kestrova's trigger 'audit_entries_never_change'"), std::string::npos)
        << check.out;
}

} // namespace
