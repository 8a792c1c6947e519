// Handlers of the module link: the connection, the download and the module's settings.
#include "app/tform1.h"

#include "app/archivesetting.h"

#include "app/archiveerrortext.h"
#include "app/dialogs.h"
#include "app/statuslog.h"
#include "archive/archivelocation.h"
#include "archive/sqlitearchive.h"
#include "audit/hostclock.h"
#include "link/clientsocket.h"
#include "link/protocol.h"
#include "link/silentabort.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <array>

namespace
{

// The module's clock less this computer's, both read as local time; nothing
// for a clock that is no date.
std::optional<long long> clockOffsetOf(const SettingsRecord& record)
{
    const QDate date(2000 + record.year, record.month, record.day);
    const QTime time(record.hour, record.minute, record.second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC).secsTo(QDateTime(date, time, Qt::UTC));
}

// The archive's module for the address: the one its newest import from that
// address went to, as "Uložit do archivu…" named it; else the address, the
// name that dialog proposes.
std::string archiveModuleOf(Archive::Record& record, const std::string& address)
{
    std::optional<long long> newest;
    std::string module = address;
    for (const Archive::ModuleSummary& summary : record.modules())
        if (summary.lastImport && summary.lastImport->source.origin == address &&
            (!newest || summary.lastImport->id > *newest)) {
            newest = summary.lastImport->id;
            module = summary.module;
        }
    return module;
}

// The error that tells the module closed the connection on us.
constexpr int kConnectionAborted = 10053;
} // namespace

void TForm1::sendBytes(const std::uint8_t* bytes, int count)
{
    ClientSocket->sendBuf(bytes, count);
}

void TForm1::btn_connectClick()
{
    if (ClientSocket->isActive()) {
        ClientSocket->setActive(false);
        btn_connect->setText(QStringLiteral("Připojit"));
        return;
    }
    ClientSocket->setAddress(edt_ip->text());
    ClientSocket->setPort(m_env.modulePort);
    ClientSocket->setActive(true);
}

void TForm1::ClientSocketConnect()
{
    m_reader.connectionChanged();
    m_readSettings.reset();
    m_connectionSettings.reset();
    btn_connect->setText(QStringLiteral("Odpojit"));
    logLine(QStringLiteral("Připojeno"));
}

void TForm1::ClientSocketDisconnect()
{
    m_reader.connectionChanged();
    refreshTable();
    btn_connect->setText(QStringLiteral("Connect"));
    logLine(QStringLiteral("Odpojeno"));
}

void TForm1::ClientSocketError(int& errorCode)
{
    m_reader.connectionChanged();
    refreshTable();
    if (errorCode == kConnectionAborted) {
        logLine(QStringLiteral("Pripojeni uzavreno vzdalenym hostitelem"));
        btn_connect->setText(QStringLiteral("Připojit"));
    } else {
        logLine(QStringLiteral("Socket error: %1").arg(errorCode));
    }
    throw SilentAbort();
}

void TForm1::btn_receiveClick()
{
    if (!ClientSocket->isActive())
        return;
    setCursor(Qt::WaitCursor);
    sendBytes(&protocol::kRequestCodes[protocol::DownloadData], 1);
    unsetCursor();
    m_reader.startDownload();
    m_tableOrigin = edt_ip->text();
    m_tableSettings = m_readSettings;
    m_tableDownloaded = true;
    refreshTable();
    logLine(QStringLiteral("Odeslán požadavek (0xE0)"));
}

void TForm1::ClientSocketRead()
{
    std::array<std::uint8_t, protocol::kReceiveBufferSize> buffer;
    const int received = ClientSocket->receiveBuf(buffer.data(), int(buffer.size()));
    const ReadOutcome outcome = m_reader.readEvent(buffer.data(), received > 0 ? std::size_t(received) : 0);
    Memo1->appendBlock(outcome.logLines.text, outcome.logLines.ends);
    if (outcome.settings)
        showSettingsRecord(*outcome.settings);
    // Rows beyond the limit are not taken; the module is told by the close.
    if (outcome.stopped)
        ClientSocket->setActive(false);
    scheduleTableRefresh();
}

std::array<QSpinBox*, 8> TForm1::limitEdits() const
{
    return {set_t1min, set_t1max, set_t2min, set_t2max, set_t3min, set_t3max, set_t4min, set_t4max};
}

void TForm1::btn_systimeClick()
{
    const QDateTime now = QDateTime::currentDateTime();
    set_date->setDate(now.date());
    set_time->setTime(now.time());
}

// Without a connection nothing can be sent, and the log says so rather than
// claiming the request went out.
bool TForm1::connectedOrLogged(const QString& request)
{
    if (ClientSocket->isActive())
        return true;
    logLine(QStringLiteral("Nepřipojeno: požadavek (%1) nebyl odeslán").arg(request));
    return false;
}

void TForm1::btb_loadsetClick()
{
    m_reader.dropPartialReply();
    if (!connectedOrLogged(QStringLiteral("0xE5")))
        return;
    // Awaited before the send, so that a send that fails and ends the connection forgets it again.
    m_reader.configurationRequested();
    sendBytes(&protocol::kRequestCodes[protocol::ReadConfiguration], 1);
    logLine(QStringLiteral("Odeslán požadavek (0xE5)"));
}

void TForm1::btn_savesetClick()
{
    if (!connectedOrLogged(QStringLiteral("0xE6")))
        return;
    SettingsValues values;
    const QDate date = set_date->date();
    const QTime time = set_time->time();
    values.year = date.year();
    values.month = date.month();
    values.day = date.day();
    values.hour = time.hour();
    values.minute = time.minute();
    values.second = time.second();
    values.portsIndex = set_ports->currentIndex();
    values.intervalIndex = set_interval->currentIndex();
    const auto limits = limitEdits();
    for (std::size_t i = 0; i < limits.size(); ++i)
        values.limits[i] = limits[i]->value();
    const SettingsRecord written = makeSettingsRecord(values);
    const SettingsRecord::Bytes record = written.toBytes();
    // Whether the module took them is known only once they are read again.
    m_readSettings.reset();
    m_connectionSettings = written;

    sendBytes(&protocol::kRequestCodes[protocol::WriteSettingsBegin], 1);
    sendBytes(record.data(), int(record.size()));
    sendBytes(&protocol::kRequestCodes[protocol::WriteSettingsEnd], 1);
    logLine(QStringLiteral("Odeslán požadavek (0xE6)"));
    recordSettingsWrite(written);
}

// The archive keeps every write, so that a report knows from when these
// settings held; without an archive nothing is recorded (none is made).
void TForm1::recordSettingsWrite(const SettingsRecord& written)
{
    const std::optional<ReadingTime::Seconds> time = Archive::clockOf(written);
    if (m_env.archivePath.isEmpty() || !archiveMayBeThere(m_env.archivePath) || !time)
        return;
    try {
        const QString reason = m_env.dialogs->settingsWriteReason(this);
        const std::unique_ptr<Archive::Record> archive =
            Archive::openArchive(m_env.archivePath.toStdString());
        const std::string address = edt_ip->text().toStdString();
        archive->recordSettingsWrite(
            {archiveModuleOf(*archive, address),
             *time,
             address,
             written,
             {},
             reason.isEmpty() ? "okno Kestrova, důvod neuveden" : reason.toStdString(),
             {}});
    } catch (const Archive::ArchiveError& error) {
        logLine(QStringLiteral("Zápis nastavení nelze zaznamenat do archivu: %1")
                    .arg(archiveErrorText(error, m_env.archivePath)));
    }
}

void TForm1::showSettingsRecord(const SettingsRecord& record)
{
    set_ports->setCurrentIndex(portsIndexFromByte(record.ports));
    if (const auto interval = intervalIndexFromSeconds(record.interval))
        set_interval->setCurrentIndex(*interval);
    if (record.interval > 0)
        m_moduleInterval = record.interval;
    m_readSettings = ReadSettings{record, clockOffsetOf(record), HostClock::synchronised()};
    m_connectionSettings = record;
    const auto limits = limitEdits();
    for (std::size_t i = 0; i < limits.size(); ++i)
        limits[i]->setValue(record.limits[i]);
}
