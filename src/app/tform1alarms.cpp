// The archive's alarms from the window: "Alarmy…" lists and acknowledges
// them, and while the window runs a new alarm is told on the desktop and in
// the status log.
#include "app/alarmsdialog.h"
#include "app/desktopnotifier.h"
#include "app/tform1.h"
#include "archive/archivelocation.h"
#include "archive/sqlitearchive.h"
#include "report/archivereport.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <atomic>
#include <memory>
#include <thread>

namespace
{

// How often the window looks at the archive for new alarms.
constexpr int kAlarmLookMs = 60 * 1000;

// Silence is judged against the time now, which no merge brings: while the
// window runs it judges it for every module of the archive, on a thread of
// its own, since a writer may hold the archive for a while. A check still
// running when the window closes is dropped with the program, its
// transaction never committed.
void judgeSilenceApart(const std::string& path, std::shared_ptr<std::atomic<bool>> running)
{
    std::thread([path, running] {
        try {
            const auto record = Archive::openArchive(path);
            for (const Archive::ModuleSummary& module : record->modules())
                record->checkAlarmTime(
                    module.module, Report::hostClockNow() + Report::newestClockOffset(*record, module.module),
                    std::nullopt);
        } catch (const std::exception&) {
            // Read-only, busy or being replaced: the watch or the next look judges it.
        }
        *running = false;
    }).detach();
}

bool waitsForAPerson(const Archive::AlarmEvent& event)
{
    return !event.acknowledgement && !event.historic && !event.paused;
}

} // namespace

void TForm1::buildAlarmItems()
{
    alarmsAction = new QAction(QStringLiteral("Alarmy…"), Soubor1);
    alarmsAction->setObjectName(QStringLiteral("alarmsAction"));
    Soubor1->insertAction(reportAction, alarmsAction);
    connect(alarmsAction, &QAction::triggered, this, [this] { guarded([this] { showAlarms(); }); });
    if (m_env.archivePath.isEmpty())
        return;
    m_alarmLookTimer.setInterval(kAlarmLookMs);
    connect(&m_alarmLookTimer, &QTimer::timeout, this, &TForm1::lookForNewAlarms);
    m_alarmLookTimer.start();
    QTimer::singleShot(0, this, &TForm1::lookForNewAlarms);
}

void TForm1::showAlarms()
{
    if (!alarmsDialog)
        alarmsDialog = new AlarmsDialog(m_env.archivePath, this);
    else
        alarmsDialog->reload();
    alarmsDialog->show();
    alarmsDialog->raise();
    alarmsDialog->activateWindow();
}

void TForm1::lookForNewAlarms()
{
    const QFileInfo archive(m_env.archivePath);
    if (!archive.isFile())
        return;
    // After this look has read: what the judging raises, the next look tells.
    const auto judgeSilence = qScopeGuard([&] {
        if (archive.isWritable() && !m_silenceJudging->exchange(true))
            judgeSilenceApart(m_env.archivePath.toStdString(), m_silenceJudging);
    });
    std::vector<Archive::AlarmEvent> events;
    try {
        events =
            Archive::openArchive(m_env.archivePath.toStdString(), Archive::OpenMode::Read)->alarmEvents();
    } catch (const Archive::ArchiveError&) {
        // Busy or written meanwhile: the next look will see it.
        return;
    }
    long long newest = m_alarmsSeenUpTo.value_or(0);
    QStringList told;
    for (const Archive::AlarmEvent& event : events) {
        newest = std::max(newest, event.id);
        if (waitsForAPerson(event) && (!m_alarmsSeenUpTo || event.id > *m_alarmsSeenUpTo))
            told.append(alarmSummary(event));
    }
    const bool first = !m_alarmsSeenUpTo;
    m_alarmsSeenUpTo = newest;
    if (alarmsDialog && alarmsDialog->isVisible() && !told.isEmpty())
        alarmsDialog->reload();
    if (told.isEmpty())
        return;
    for (const QString& line : told)
        logLine(QStringLiteral("Alarm: %1").arg(line));
    const QString summary = first ? QStringLiteral("Kestrova: nepotvrzené alarmy (%1)").arg(told.size())
                                  : QStringLiteral("Kestrova: nový alarm");
    DesktopNotifier::notify(summary, told.join(QLatin1Char('\n')) + QStringLiteral("\nSoubor > Alarmy…"));
}
