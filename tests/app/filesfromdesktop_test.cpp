// A file named on the command line or dropped onto the window, through the real window.
#include "formfixture.h"

#include "app/appidentity.h"
#include "app/startup.h"
#include "data/measurementfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

namespace
{

const char kStartupFile[] = "Datum;\xC8"
                            "as;T1;T2;T3;T4;T5;T6;T7;T8;;\r\n;;;;;;;;;;;\r\n";
const char kReadings[] = "Datum;\xC8"
                         "as;T1;T2;T3;T4;T5;T6;T7;T8;;\r\n"
                         "10.01.09;08:00:00;21,5;;;;;;;;;\r\n"
                         "10.01.09;08:00:05;21,6;;;;;;;;;\r\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FilesFromDesktop : public FormFixture
{
  protected:
    QString savedCwd = QDir::currentPath();
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        writeFile(dir.filePath(QStringLiteral("data/readings.csv")), kReadings);
        writeFile(iniPath(), "[Settings]\r\nIPAddress=10.1.1.1\r\n");
    }
    void TearDown() override { QDir::setCurrent(savedCwd); }

    TForm1& start(const QString& fileAtStart)
    {
        form = startMainWindow(FormEnvironment{exePath(), dialogs, shell}, fileAtStart);
        return *form;
    }
    std::string tableBytes() const { return MeasurementFile::serialize(form->table()); }

    // Drags the given files over the window and drops them; true when the window took them.
    bool drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }
};

TEST_F(FilesFromDesktop, aFileNamedAtStartIsOpenedAfterTheSettingsAsTheOpenDialogWould)
{
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TForm1& w = start(QStringLiteral("data/readings.csv"));
    EXPECT_EQ(w.edt_ip->text(), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(tableBytes(), std::string(kReadings));
    EXPECT_EQ(w.Grid1->model()->rowCount(), 2);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.filePath(QStringLiteral("data"))).canonicalPath());
    EXPECT_EQ(dialogs->shown.size(), 0);
    EXPECT_EQ(dialogs->fileFilters.size(), 0) << "no dialog is shown";
}

TEST_F(FilesFromDesktop, aFileAtStartThatCannotBeReadShowsTheErrorBoxAndTheStartupTable)
{
    for (const QString& name : {QStringLiteral("missing.csv"), QStringLiteral("data")}) {
        start(dir.filePath(name));
        ASSERT_EQ(dialogs->count("error"), 1) << name.toStdString();
        EXPECT_TRUE(dialogs->shown[0].text.contains(name));
        EXPECT_EQ(tableBytes(), std::string(kStartupFile));
        destroy();
        dialogs->shown.clear();
    }
}

TEST_F(FilesFromDesktop, droppingACsvFileOpensItAndOtherFilesAreRefused)
{
    TForm1& w = open();
    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(other, "a;b;\r\n");
    EXPECT_FALSE(drop({QUrl::fromLocalFile(other)}));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/a.csv"))}));
    EXPECT_EQ(tableBytes(), std::string(kStartupFile));

    EXPECT_TRUE(drop({QUrl::fromLocalFile(other),
                      QUrl::fromLocalFile(dir.filePath(QStringLiteral("data/readings.csv")))}));
    EXPECT_EQ(tableBytes(), std::string(kReadings));
    EXPECT_EQ(w.Grid1->model()->rowCount(), 2);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.filePath(QStringLiteral("data"))).canonicalPath());
}

TEST_F(FilesFromDesktop, droppingAFileThatCannotBeReadShowsTheErrorBox)
{
    open();
    EXPECT_TRUE(drop({QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.CSV")))}));
    EXPECT_EQ(dialogs->count("error"), 1);
    EXPECT_EQ(tableBytes(), std::string(kStartupFile));
}

TEST_F(FilesFromDesktop, theWindowCarriesTheProgramsIcon)
{
    const QIcon icon = open().windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
}

} // namespace
