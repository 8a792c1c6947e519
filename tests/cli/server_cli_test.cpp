// kestrova-cli with --archive naming a PostgreSQL database of the test
// cluster: several processes merging at once, and an archive copied there
// and back.
#include "archivefixture.h"
#include "cliprocess.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// A day of a module at one reading a minute, as a saved measurement file.
std::string dayFile(const ArchiveFolder& folder, int module)
{
    std::string text = "Datum;\xC8"
                       "as;T1;T2;T3;T4;T5;T6;T7;T8;;\r\n";
    for (int minute = 0; minute < 24 * 60; ++minute) {
        char line[80];
        std::snprintf(line, sizeof line, "12.12.26;%02d:%02d:00;%d,%d;;;;;;;;;\r\n", minute / 60, minute % 60,
                      module, minute % 10);
        text += line;
    }
    const std::string path = folder.file("module" + std::to_string(module) + ".csv");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ServerCli, FourProcessesMergingTwentyModulesLoseNothing)
{
    SKIP_WITHOUT(Store::Postgresql);
    StoreArchive archive(Store::Postgresql);
    ArchiveFolder files;
    std::vector<std::string> paths;
    for (int module = 0; module < 20; ++module)
        paths.push_back(dayFile(files, module));
    std::vector<std::thread> processes;
    for (int process = 0; process < 4; ++process)
        processes.emplace_back([&, process] {
            for (int module = process; module < 20; module += 4) {
                const CliRun run = runCli({"import", "--module", "m" + std::to_string(module), "--archive",
                                           archive.location(), paths[std::size_t(module)]});
                EXPECT_EQ(run.exitCode, 0) << run.err;
            }
        });
    for (std::thread& process : processes)
        process.join();
    auto record = archive.open(Archive::OpenMode::Read);
    const std::vector<Archive::ModuleSummary> modules = record->modules();
    ASSERT_EQ(modules.size(), 20u);
    for (const Archive::ModuleSummary& module : modules)
        EXPECT_EQ(module.readings, 1440) << module.module;
    const CliRun verified = runCli({"verify", "--archive", archive.location()});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    // The chain begun, then one merge entry for each module.
    EXPECT_NE(verified.out.find("ok: 21 entries"), std::string::npos) << verified.out;
}

TEST(ServerCli, CopyArchiveGoesThereAndBackAndRefusesAnArchiveThatIsThere)
{
    SKIP_WITHOUT(Store::Postgresql);
    ArchiveFolder files;
    const std::string file = files.file();
    ASSERT_EQ(runCli({"import", "--module", "cold room", "--archive", file, dayFile(files, 4)}).exitCode, 0);
    StoreArchive server(Store::Postgresql);
    std::string withPassword = server.location();
    withPassword.replace(withPassword.find("user=postgres"), 13, "user=postgres&password=secret");

    const CliRun there = runCli({"copy-archive", file, withPassword});
    EXPECT_EQ(there.exitCode, 0) << there.err;
    EXPECT_EQ(there.out.find("secret"), std::string::npos) << there.out;
    const std::string back = files.file("back.sqlite");
    EXPECT_EQ(runCli({"copy-archive", server.location(), back}).exitCode, 0);
    for (const std::string& archive : {file, server.location(), back}) {
        const std::string exported = files.file("export.csv");
        std::filesystem::remove(exported);
        ASSERT_EQ(runCli({"export", "--archive", archive, exported}).exitCode, 0) << archive;
        EXPECT_EQ(fileBytes(exported), fileBytes(dayFile(files, 4))) << archive;
    }
    EXPECT_EQ(runCli({"verify", "--archive", back}).exitCode, 0);

    const CliRun again = runCli({"copy-archive", file, withPassword});
    EXPECT_EQ(again.exitCode, 5);
    EXPECT_NE(again.err.find("holds an archive already"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find("secret"), std::string::npos) << again.err;
    EXPECT_EQ(runCli({"copy-archive", file}).exitCode, 2);
}

} // namespace
