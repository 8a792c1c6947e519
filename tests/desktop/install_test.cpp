// Installs the build into a temporary DESTDIR, as the Debian package does, and checks the tree.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

const QString kAppId = QStringLiteral("cz.kestrova.Kestrova");

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun run(const QString& program, const QStringList& arguments, const QString& destDir = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!destDir.isEmpty())
        environment.insert(QStringLiteral("DESTDIR"), destDir);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("%1 did not finish: %2").arg(program, process.errorString())};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// The keys of the "[Desktop Entry]" group, values as they stand.
QMap<QString, QString> desktopEntryKeys(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

class Installed : public ::testing::Test
{
  protected:
    static inline QTemporaryDir* destDir = nullptr;

    static void SetUpTestSuite()
    {
        destDir = new QTemporaryDir;
        const ToolRun install = run(QStringLiteral(KESTROVA_CMAKE),
                                    {QStringLiteral("--install"), QStringLiteral(KESTROVA_BUILD_DIR),
                                     QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                    destDir->path());
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete destDir;
        destDir = nullptr;
    }

    static QString path(const QString& below) { return destDir->filePath(QStringLiteral("usr/") + below); }
};

TEST_F(Installed, theTreeHoldsTheProgramItsDesktopFilesAndNoEmulator)
{
    QStringList files;
    QDirIterator it(destDir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(destDir->path()).relativeFilePath(it.next()));
    files.sort();
    const QStringList expected{
        QStringLiteral("usr/bin/kestrova"),
        QStringLiteral("usr/bin/kestrova-cli"),
        QStringLiteral("usr/lib/systemd/system/kestrova-archive.service"),
        QStringLiteral("usr/lib/systemd/system/kestrova-archive.timer"),
        QStringLiteral("usr/lib/systemd/system/kestrova-download.service"),
        QStringLiteral("usr/lib/systemd/system/kestrova-download.timer"),
        QStringLiteral("usr/lib/systemd/system/kestrova-report.service"),
        QStringLiteral("usr/lib/systemd/system/kestrova-report.timer"),
        QStringLiteral("usr/lib/systemd/system/kestrova-set-clock.service"),
        QStringLiteral("usr/lib/systemd/system/kestrova-set-clock.timer"),
        QStringLiteral("usr/lib/systemd/system/kestrova-watch@.service"),
        QStringLiteral("usr/lib/sysusers.d/kestrova.conf"),
        QStringLiteral("usr/share/applications/cz.kestrova.Kestrova.desktop"),
        QStringLiteral("usr/share/doc/kestrova/changelog.gz"),
        QStringLiteral("usr/share/doc/kestrova/copyright"),
        QStringLiteral("usr/share/doc/kestrova/kestrova.default"),
        QStringLiteral("usr/share/doc/kestrova/watch.conf.example"),
        QStringLiteral("usr/share/icons/hicolor/256x256/apps/cz.kestrova.Kestrova.png"),
        QStringLiteral("usr/share/icons/hicolor/48x48/apps/cz.kestrova.Kestrova.png"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/cz.kestrova.Kestrova.svg"),
        QStringLiteral("usr/share/man/man1/kestrova-cli.1.gz"),
        QStringLiteral("usr/share/man/man1/kestrova.1.gz"),
        QStringLiteral("usr/share/metainfo/cz.kestrova.Kestrova.metainfo.xml"),
    };
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("bin/kestrova"))).isExecutable());
    EXPECT_EQ(run(path(QStringLiteral("bin/kestrova")), {QStringLiteral("--version")}).output,
              QStringLiteral("Kestrova " KESTROVA_VERSION "\n"));
}

// The services call the installed programs and run as the package's user,
// whose group may open the archive.
TEST_F(Installed, theServicesRunTheInstalledProgramsAsTheKestrovaUser)
{
    const QDir units(path(QStringLiteral("lib/systemd/system")));
    const QStringList services = units.entryList({QStringLiteral("*.service")});
    ASSERT_EQ(services.size(), 5);
    for (const QString& service : services) {
        QFile file(units.filePath(service));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("/usr/bin/kestrova"))) << service.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("/usr/local"))) << service.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("DynamicUser"))) << service.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\nUser=kestrova\nGroup=kestrova\n")))
            << service.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("@KESTROVA"))) << service.toStdString();
    }
    QFile watch(units.filePath(QStringLiteral("kestrova-watch@.service")));
    ASSERT_TRUE(watch.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(watch.readAll());
    EXPECT_TRUE(text.contains(
        QStringLiteral("ExecStart=/usr/bin/kestrova-cli watch --config /etc/kestrova/%i.conf\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Restart=on-failure\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("\nNoNewPrivileges="))) << "sendmail's setgid helper must run";
}

TEST_F(Installed, theDesktopEntryOpensCsvFilesWithTheInstalledIcon)
{
    const QString entry = path(QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop"));
    const QMap<QString, QString> keys = desktopEntryKeys(entry);
    EXPECT_EQ(keys.value(QStringLiteral("Exec")), QStringLiteral("kestrova %f"));
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), kAppId);
    EXPECT_EQ(keys.value(QStringLiteral("MimeType")), QStringLiteral("text/csv;"));
    for (const char* key : {"Name", "Name[cs]", "Comment", "Comment[cs]"})
        EXPECT_FALSE(keys.value(QLatin1String(key)).isEmpty()) << key;
    const ToolRun validate = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
    EXPECT_TRUE(validate.output.isEmpty()) << validate.output.toStdString();
}

TEST_F(Installed, theIconsHaveTheSizesOfTheirFolders)
{
    for (int size : {48, 256}) {
        const QImage icon(
            path(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId + ".png"));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    QFile svg(path(QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + ".svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}

TEST_F(Installed, theMetainfoNamesThisReleaseAndPassesValidation)
{
    const QString metainfo =
        path(QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"));
    QFile file(metainfo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<release version=\"" KESTROVA_VERSION "\""));
    EXPECT_TRUE(text.contains("<launchable type=\"desktop-id\">cz.kestrova.Kestrova.desktop</launchable>"));
    EXPECT_TRUE(text.contains("<project_license>GPL-3.0-or-later</project_license>"));
    EXPECT_FALSE(text.contains("https://")) << "no address that points nowhere";
    const ToolRun validate = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
}

TEST_F(Installed, theCopyrightFileGrantsTheGplInDebiansFormat)
{
    QFile file(path(QStringLiteral("share/doc/kestrova/copyright")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(
        text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(text.contains("\nLicense: GPL-3.0-or-later\n"));
    EXPECT_TRUE(text.contains("/usr/share/common-licenses/GPL-3"));
}

} // namespace
