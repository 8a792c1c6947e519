// The archive from the window: a period opened into the table, the table
// merged into the archive.
#include "app/tform1.h"

#include "app/archivesetting.h"

#include "app/archiveerrortext.h"
#include "app/busycursor.h"
#include "app/dialogs.h"
#include "app/readingdays.h"
#include "archive/archivelocation.h"
#include "archive/periodtable.h"
#include "archive/sqlitearchive.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <future>
#include <stdexcept>

namespace
{

QString archivePath()
{
    return windowArchiveLocation();
}

const QString kOpenFailure = QStringLiteral("Z archivu nelze otevřít.");
const QString kSaveFailure = QStringLiteral("Do archivu nelze uložit.");

// The error box's text: a line that says what could not be done, then why.
[[noreturn]] void fail(const QString& failure, const QString& reason)
{
    throw std::runtime_error((failure + QStringLiteral("\n\n") + reason).toStdString());
}

// Runs work on the archive at `path`; a failure shows what could not be done and why.
template <typename Work> auto onArchive(const QString& failure, const QString& path, Work work)
{
    try {
        return work();
    } catch (const Archive::ArchiveError& error) {
        fail(failure, archiveErrorText(error, path));
    }
}

// Opening must not leave an empty archive behind where there was none.
std::unique_ptr<Archive::Record> existingArchive(const QString& path)
{
    if (!archiveMayBeThere(path))
        fail(kOpenFailure,
             QStringLiteral("Archiv %1 neexistuje; vznikne prvním uložením do archivu.").arg(path));
    return onArchive(kOpenFailure, path,
                     [&] { return Archive::openArchive(path.toStdString(), Archive::OpenMode::Read); });
}

QList<ArchivedModule> modulesOf(Archive::Record& record)
{
    QList<ArchivedModule> modules;
    for (const Archive::ModuleSummary& summary : record.modules()) {
        if (summary.first && summary.last)
            modules.append({QString::fromStdString(summary.module), ReadingDays::dayOf(*summary.first),
                            ReadingDays::dayOf(*summary.last)});
    }
    return modules;
}

QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("dd.MM.yy"));
}

// What one reading of the period takes in the table (its cells and its row
// slot), measured on the period's first readings as a download counts it.
double tableBytesPerReading(Archive::Record& record, const std::string& module, const Archive::Period& period)
{
    constexpr long long kSample = 1000;
    MeasurementTable sample;
    long long rows = 0;
    record.readPeriod(module, period, [&](ReadingTime::Seconds, const Archive::Cells& cells) {
        sample.setCells(int(++rows), 0, cells.data(), Archive::kReadingCells);
        return rows < kSample;
    });
    if (rows == 0)
        return 0;
    return double(sample.cellBytes()) / double(rows) + double(sizeof(void*));
}

// A merge whose write lock is taken: the archive and the transaction begun on it.
struct BegunMerge {
    std::unique_ptr<Archive::Record> record;
    std::unique_ptr<Archive::Merge> merge;
};

// Another process may hold the archive's write lock for a while (up to the
// archive's busy time-out): the lock is waited for on a thread of its own,
// while the window goes on painting and receiving, its input held back.
BegunMerge beginMergeWithoutFreezing(const QString& path, const Archive::ImportSource& source)
{
    std::future<BegunMerge> begun = std::async(std::launch::async, [file = path.toStdString(), source] {
        BegunMerge out;
        out.record = Archive::openArchive(file);
        out.merge = out.record->beginMerge(source);
        return out;
    });
    QEventLoop waiting;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &waiting, [&] {
        if (begun.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            waiting.quit();
    });
    if (begun.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        poll.start(20);
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The loop also ends when the program is asked to end: the merge still finishes first.
    return begun.get();
}

} // namespace

void TForm1::buildArchiveItems()
{
    openFromArchiveAction = new QAction(QStringLiteral("Otevřít z archivu…"), Soubor1);
    openFromArchiveAction->setObjectName(QStringLiteral("openFromArchiveAction"));
    saveToArchiveAction = new QAction(QStringLiteral("Uložit do archivu…"), Soubor1);
    saveToArchiveAction->setObjectName(QStringLiteral("saveToArchiveAction"));
    archiveLocationAction = new QAction(QStringLiteral("Archiv…"), Soubor1);
    archiveLocationAction->setObjectName(QStringLiteral("archiveLocationAction"));
    Soubor1->insertActions(reportAction, {openFromArchiveAction, saveToArchiveAction, archiveLocationAction});
    connect(archiveLocationAction, &QAction::triggered, this,
            [this] { guarded([this] { chooseArchive(); }); });
    connect(openFromArchiveAction, &QAction::triggered, this,
            [this] { guarded([this] { openFromArchive(); }); });
    connect(saveToArchiveAction, &QAction::triggered, this, [this] { guarded([this] { saveToArchive(); }); });
}

// The archive of the window's archive items, alarms and reports: a file or a server.
void TForm1::chooseArchive()
{
    const std::optional<QString> chosen = m_env.dialogs->archiveLocation(this, archivePath());
    if (!chosen)
        return;
    if (!setWindowArchiveLocation(*chosen))
        fail(QStringLiteral("Nastavení archivu nelze uložit."),
             QStringLiteral("Soubor s nastavením v konfigurační složce nelze zapsat."));
    m_env.archivePath = archivePath();
    logLine(QStringLiteral("Archiv: %1").arg(shownArchive(m_env.archivePath)));
}

void TForm1::openFromArchive()
{
    const QString path = archivePath();
    const std::unique_ptr<Archive::Record> record = existingArchive(path);
    const QList<ArchivedModule> modules = onArchive(kOpenFailure, path, [&] { return modulesOf(*record); });
    if (modules.isEmpty())
        fail(kOpenFailure,
             QStringLiteral("Archiv %1 zatím neobsahuje žádná měření.").arg(shownArchive(path)));
    const std::optional<ArchivePeriodChoice> choice = m_env.dialogs->archivePeriod(this, modules);
    if (!choice)
        return;

    const BusyCursor busy;
    const std::string module = choice->module.toStdString();
    const Archive::Period days = ReadingDays::periodOf(choice->from, choice->to);
    refuseBeyondMemory(*record, *choice);
    // Read into a table of its own: a read that fails leaves the shown table as it was.
    MeasurementTable period;
    const long long count =
        onArchive(kOpenFailure, path, [&] { return Archive::loadPeriod(*record, module, days, period); });
    m_table = std::move(period);
    m_reader.tableOpened(count + 1);
    m_tableOrigin = shownArchive(path);
    m_tableSettings.reset();
    m_tableDownloaded = false;
    refreshTable();
    logLine(QStringLiteral("Otevřeno z archivu: modul %1, %2–%3, záznamů: %4")
                .arg(choice->module, dayText(choice->from), dayText(choice->to), QString::number(count)));
}

// The period is taken into memory only within the bound a file keeps when
// it is opened; a longer one is refused with its count before any of it is read.
void TForm1::refuseBeyondMemory(Archive::Record& record, const ArchivePeriodChoice& choice) const
{
    const QString path = archivePath();
    const std::string module = choice.module.toStdString();
    const Archive::Period days = ReadingDays::periodOf(choice.from, choice.to);
    const auto [readings, perReading] = onArchive(kOpenFailure, path, [&] {
        return std::pair(record.countPeriod(module, days), tableBytesPerReading(record, module, days));
    });
    if (perReading <= 0 || double(readings) * perReading <= double(m_env.memoryBudget))
        return;
    const QLocale locale;
    fail(kOpenFailure,
         QStringLiteral("Období %1–%2 modulu %3 obsahuje %4 záznamů; do paměti se jich vejde nejvýše asi %5. "
                        "Zvolte kratší období.")
             .arg(dayText(choice.from), dayText(choice.to), choice.module, locale.toString(readings),
                  locale.toString(qlonglong(double(m_env.memoryBudget) / perReading))));
}

void TForm1::saveToArchive()
{
    const QString module = m_env.dialogs->archiveModuleName(this, edt_ip->text());
    if (module.isEmpty())
        return;
    const BusyCursor busy;
    const QString path = archivePath();
    Archive::ImportSource source;
    source.module = module.toStdString();
    source.origin = (m_tableOrigin.isEmpty() ? edt_ip->text() : m_tableOrigin).toStdString();
    if (m_tableSettings) {
        source.settings = m_tableSettings->record;
        source.clockOffsetSeconds = m_tableSettings->clockOffsetSeconds;
        source.hostClockSynchronised = m_tableSettings->hostClockSynchronised;
    }
    source.cut = m_tableDownloaded && m_reader.state().stopped != DownloadState::Stop::None;
    const Archive::MergeCounts counts = onArchive(kSaveFailure, path, [&] {
        BegunMerge begun = beginMergeWithoutFreezing(path, source);
        // The table is read only now, on the window's thread, with the lock held.
        return Archive::mergeTable(*begun.merge, m_table);
    });
    logLine(QStringLiteral(
                "Uloženo do archivu: modul %1, přidáno %2, již v archivu %3, konfliktů %4, přeskočeno %5")
                .arg(module, QString::number(counts.added), QString::number(counts.present),
                     QString::number(counts.conflicts), QString::number(counts.skipped)));
}
