// A report signed in the window or on the command line: the signature block
// on its first page, and the audit trail's entries that bind it to the file,
// which verify-report then finds, and no longer finds once a byte changed.
#include "formfixture.h"

#include "app/reportdialog.h"
#include "archive/sqlitearchive.h"
#include "audit/reportbinding.h"
#include "audit/sha256.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// Runs pdftotext in layout mode with "-" as its output, so the page text comes back on standard
// output. After 30 s, or if the tool cannot start, it returns whatever was read so far, possibly
// nothing, and the caller's contains checks then fail.
QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Adds three rows of one date, one minute apart, to module "sklad" in a single merge and commits
// it. Each test therefore starts from an archive that holds data to report on.
void fillArchive(const QString& path)
{
    const auto record = Archive::openSqliteArchive(path.toStdString());
    const auto merge = record->beginMerge({"sklad", "test", std::nullopt, std::nullopt, false, std::nullopt});
    for (const char* time : {"10:00:00", "10:01:00", "10:02:00"})
        merge->addRow(Archive::Cells{"01.05.26", time, "4.5"});
    merge->commit();
}

// Opens the archive read-only and looks entries up by the hex digest of the file's current bytes.
// What is found therefore follows the content, not the path, and a changed byte leads to a
// different key.
Audit::FileEntries entriesOf(const QString& archive, const QString& file)
{
    const auto record = Archive::openSqliteArchive(archive.toStdString(), Archive::OpenMode::Read);
    return Audit::entriesOfFile(*record, Audit::fileDigestHex(file.toStdString()));
}

// Returns -1 when the program has not finished within 60 s, otherwise its exit code. When output
// is asked for, it holds standard output followed by standard error in one string.
int runProgram(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitCode();
}

// SetUp fills the archive inside the fixture's directory, so every test here has a populated
// archive before it signs anything.
class SignedReport : public FormFixture
{
  protected:
    QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    void SetUp() override { fillArchive(archive); }
};

// The scripted report dialog returns the proposal with module, signer, approval and audit trail
// filled in, and the one queued file name becomes the PDF's path.
TEST_F(SignedReport, TheWindowSignsAnArchivesReportAndTheTrailBindsIt)
{
    form = std::make_unique<TForm1>(
        FormEnvironment{exePath(), dialogs, shell, 10001, {}, machineMemoryBudget(), {}, archive});
    dialogs->reportModule = QStringLiteral("sklad");
    dialogs->reportSigner = QStringLiteral("Jana Nováková");
    dialogs->reportApproved = true;
    dialogs->reportAuditTrail = true;
    const QString pdf = dir.filePath(QStringLiteral("podepsana.pdf"));
    dialogs->fileNames.push_back(pdf);
    form->reportAction->trigger();
    // No message box of any kind may appear on the way: no error, no information and no question.
    EXPECT_TRUE(dialogs->shown.isEmpty());
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Schválil: Jana Nováková"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Auditní záznam"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hlava auditního záznamu: "))) << text.toStdString();
    // Exactly one written entry and one signature must be bound to this file's digest.
    const Audit::FileEntries entries = entriesOf(archive, pdf);
    ASSERT_EQ(entries.written.size(), 1u);
    ASSERT_EQ(entries.signatures.size(), 1u);
    EXPECT_EQ(entries.signatures[0].person, "Jana Nováková");
    // rfind at position 0 tests that the recorded value begins with the approved label, whatever
    // follows it.
    EXPECT_EQ(entries.signatures[0].newValue.rfind("approved (Schválil)", 0), 0u);
}

TEST_F(SignedReport, TheCommandLineSignsAndVerifyReportRefusesAChangedByte)
{
    const QString pdf = dir.filePath(QStringLiteral("zprava.pdf"));
    // Signing with --sign and no --meaning gives the reviewed label, as the next two checks
    // expect.
    ASSERT_EQ(runProgram(QStringLiteral(KESTROVA_BINARY),
                         {QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archive,
                          QStringLiteral("--sign"), QStringLiteral("Petr Malý")}),
              0);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Zkontroloval: Petr Malý")));
    QString said;
    EXPECT_EQ(runProgram(QStringLiteral(KESTROVA_CLI_BINARY),
                         {QStringLiteral("verify-report"), pdf, QStringLiteral("--archive"), archive}, &said),
              0);
    EXPECT_TRUE(said.contains(QStringLiteral("signed by Petr Malý, reviewed (Zkontroloval)")))
        << said.toStdString();
    // Flips the lowest bit of the middle byte, so for a 10000-byte file byte 5000 changes. getChar
    // moves the position on, so the seek is repeated before putChar.
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2);
    char byte = 0;
    file.getChar(&byte);
    file.seek(file.size() / 2);
    file.putChar(char(byte ^ 1));
    file.close();
    // The file's digest no longer matches any written entry, so verify-report is expected to exit
    // with 6 and say so.
    EXPECT_EQ(runProgram(QStringLiteral(KESTROVA_CLI_BINARY),
                         {QStringLiteral("verify-report"), pdf, QStringLiteral("--archive"), archive}, &said),
              6);
    EXPECT_TRUE(said.contains(QStringLiteral("is no report that the archive"))) << said.toStdString();
}

// --meaning given without --sign must stop the program with exit code 2 and a message naming both
// options.
TEST_F(SignedReport, ASignatureWithoutAnArchiveToHoldItIsRefused)
{
    const QString pdf = dir.filePath(QStringLiteral("zprava.pdf"));
    QString said;
    EXPECT_EQ(runProgram(QStringLiteral(KESTROVA_BINARY),
                         {QStringLiteral("--report"), pdf, QStringLiteral("--archive"), archive,
                          QStringLiteral("--meaning"), QStringLiteral("approved")},
                         &said),
              2);
    EXPECT_TRUE(said.contains(QStringLiteral("--meaning needs --sign"))) << said.toStdString();
}

} // namespace
