/*
 * A dialog that lists an archive's alarm events and lets a person acknowledge one. reload opens
 * the archive for reading, retrying while reads fail, and hands the events to showEvents.
 * showEvents sorts unacknowledged events first and newest next, then fills the table. m_events is
 * kept in the table's row order so that a selected row finds its event. acknowledgeChosen writes
 * the acknowledgement for that row, reloads and reports the outcome through say. alarmSummary
 * builds a one-line Czech text of an event for use elsewhere.
 */
#include "app/alarmsdialog.h"

#include "app/archivesetting.h"

#include "app/archiveerrortext.h"
#include "archive/archivelocation.h"
#include "archive/sqlitearchive.h"
#include "report/reportalarms.h"
#include "report/reportnumbers.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// The window's own judging of silence writes for a moment now and then.
constexpr int kReadAttempts = 10;
// Ten attempts with a pause after each of the first nine wait about 450 ms in all before giving
// up.
constexpr int kReadPauseMs = 50;

// The order must match the texts rowTexts returns, and the table's column count is taken from this
// list.
const QStringList kColumns = {
    QStringLiteral("Č."),      QStringLiteral("Modul"),    QStringLiteral("Čidlo"),
    QStringLiteral("Úroveň"),  QStringLiteral("Druh"),     QStringLiteral("Mez"),
    QStringLiteral("Začátek"), QStringLiteral("Vyhlášen"), QStringLiteral("Skončil"),
    QStringLiteral("Extrém"),  QStringLiteral("Potvrzení")};

QString kindLabel(Alarm::Kind kind)
{
    return QString::fromUtf8(Alarm::kindText(kind));
}

QString timeText(ReadingTime::Seconds time)
{
    // The ISO time with its 'T' replaced by a space for display.
    return QString::fromStdString(ReadingTime::iso(time)).replace(QLatin1Char('T'), QLatin1Char(' '));
}

QString numberText(std::optional<double> value, Alarm::Kind kind)
{
    // A missing value is shown as an en dash.
    if (!value)
        return QStringLiteral("–");
    // Clock values are seconds and all others °C. The number is written with a decimal comma.
    const QString unit = kind == Alarm::Kind::Clock ? QStringLiteral(" s") : QStringLiteral(" °C");
    return QString::fromStdString(ReportNumbers::number(*value, ',', -1, "?")) + unit;
}

QString acknowledgementText(const Archive::AlarmEvent& event)
{
    // Without an acknowledgement, the report's text is used. With one, the text reads "by, at:
    // comment".
    if (!event.acknowledgement)
        return QString::fromStdString(Report::acknowledgementText(event));
    const Archive::AlarmAcknowledgement& ack = *event.acknowledgement;
    return QStringLiteral("%1, %2: %3")
        .arg(QString::fromStdString(ack.by), QString::fromStdString(ack.at),
             QString::fromStdString(ack.comment));
}

QStringList rowTexts(const Archive::AlarmEvent& event)
{
    // An event not yet cleared shows the report's end text instead of a time. The level text is
    // lowercased for the table.
    return {QString::number(event.id),
            QString::fromStdString(event.module),
            event.sensor ? QStringLiteral("T%1").arg(event.sensor) : QStringLiteral("–"),
            QString::fromUtf8(Alarm::levelText(event.level)).toLower(),
            kindLabel(event.kind),
            numberText(event.threshold, event.kind),
            timeText(event.start),
            timeText(event.raised),
            event.cleared ? timeText(*event.cleared) : QString::fromStdString(Report::alarmEndText(event)),
            numberText(event.extreme, event.kind),
            acknowledgementText(event)};
}

// The accessible name and description let a screen reader announce the field. Parenting the edit
// to the dialog lets Qt delete it along with the dialog.
QLineEdit* labelledEdit(const QString& name, const QString& description, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(name);
    edit->setAccessibleDescription(description);
    return edit;
}

} // namespace

QString alarmSummary(const Archive::AlarmEvent& event)
{
    QString text = QStringLiteral("%1 %2 ").arg(QString::fromUtf8(Alarm::levelText(event.level)),
                                                QString::fromStdString(event.module));
    if (event.sensor)
        text += QStringLiteral("T%1 ").arg(event.sensor);
    text += kindLabel(event.kind);
    // The threshold is added only when the event has one.
    if (event.threshold)
        text += QLatin1Char(' ') + numberText(event.threshold, event.kind);
    return text + QStringLiteral(" od ") + timeText(event.start);
}

AlarmsDialog::AlarmsDialog(const QString& archivePath, QWidget* parent) : QDialog(parent), m_path(archivePath)
{
    setObjectName(QStringLiteral("alarmsDialog"));
    setWindowTitle(QStringLiteral("Alarmy"));
    setAccessibleName(QStringLiteral("Alarmy archivu"));
    // The table starts with no rows; showEvents sets them.
    m_table = new QTableWidget(0, int(kColumns.size()), this);
    m_table->setObjectName(QStringLiteral("alarmTable"));
    m_table->setHorizontalHeaderLabels(kColumns);
    m_table->setAccessibleName(QStringLiteral("Alarmy"));
    m_table->setAccessibleDescription(QStringLiteral("Nepotvrzené alarmy nahoře"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is read-only with single row selection, so currentRow names exactly one event.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    auto* tableLabel = new QLabel(QStringLiteral("&Alarmy:"), this);
    // The '&' in the label gives a keyboard shortcut that moves focus to its buddy, the table.
    tableLabel->setBuddy(m_table);

    m_by = labelledEdit(QStringLiteral("Kdo"), QStringLiteral("Kdo alarm potvrzuje"), this);
    m_by->setObjectName(QStringLiteral("ackByEdit"));
    m_comment =
        labelledEdit(QStringLiteral("Komentář"), QStringLiteral("Co se stalo a co bylo uděláno"), this);
    m_comment->setObjectName(QStringLiteral("ackCommentEdit"));
    auto* form = new QFormLayout;
    auto* byLabel = new QLabel(QStringLiteral("&Kdo:"), this);
    byLabel->setBuddy(m_by);
    auto* commentLabel = new QLabel(QStringLiteral("Ko&mentář:"), this);
    commentLabel->setBuddy(m_comment);
    form->addRow(byLabel, m_by);
    form->addRow(commentLabel, m_comment);

    m_acknowledge = new QPushButton(QStringLiteral("&Potvrdit alarm"), this);
    m_acknowledge->setObjectName(QStringLiteral("acknowledgeButton"));
    m_acknowledge->setAccessibleDescription(QStringLiteral("Potvrdí vybraný alarm s komentářem"));
    connect(m_acknowledge, &QPushButton::clicked, this, &AlarmsDialog::acknowledgeChosen);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("alarmStatusLabel"));
    // Its text is its name: a screen reader says what happened.
    m_status->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zavřít"));
    // The acknowledge button sits with Close in the button box. Only Close emits rejected, which
    // closes the dialog.
    buttons->addButton(m_acknowledge, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableLabel);
    layout->addWidget(m_table);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    resize(900, 420);
    // The list is read once here and afterwards only after an acknowledgement.
    reload();
}

void AlarmsDialog::reload()
{
    // When no archive file can be there, the list is emptied and explained instead of being
    // opened.
    if (!archiveMayBeThere(m_path)) {
        showEvents({});
        say(QStringLiteral("Archiv %1 neexistuje; alarmy v něm zatím nejsou.").arg(m_path));
        return;
    }
    // A reading that another writer overlapped is taken again, a few times.
    for (int attempt = 1;; ++attempt) {
        try {
            const auto record = Archive::openArchive(m_path.toStdString(), Archive::OpenMode::Read);
            showEvents(record->alarmEvents());
            return;
        } catch (const Archive::ArchiveError& error) {
            if (attempt < kReadAttempts) {
                QThread::msleep(kReadPauseMs);
                continue;
            }
            // After the last failed attempt, the table is emptied and the archive's error is
            // shown.
            showEvents({});
            say(QStringLiteral("Alarmy nelze přečíst. %1").arg(archiveErrorText(error, m_path)));
            return;
        }
    }
}

void AlarmsDialog::showEvents(const std::vector<Archive::AlarmEvent>& events)
{
    // The copy is sorted in place so that row n of the table is m_events[n].
    m_events = events;
    // Those waiting for a person first, then the newest.
    std::stable_sort(m_events.begin(), m_events.end(), [](const auto& a, const auto& b) {
        if (a.acknowledgement.has_value() != b.acknowledgement.has_value())
            return !a.acknowledgement.has_value();
        return a.id > b.id;
    });
    m_table->setRowCount(int(m_events.size()));
    for (int row = 0; row < int(m_events.size()); ++row) {
        const QStringList texts = rowTexts(m_events[std::size_t(row)]);
        for (int column = 0; column < texts.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    m_table->resizeColumnsToContents();
    const auto waiting = std::count_if(m_events.begin(), m_events.end(),
                                       [](const auto& event) { return !event.acknowledgement; });
    // This count replaces any earlier status. acknowledgeChosen speaks after reload, so its result
    // message replaces the count in turn.
    say(QStringLiteral("Alarmů: %1, nepotvrzených: %2.").arg(m_events.size()).arg(waiting));
    // The first row is selected so the acknowledge button has a target at once.
    if (!m_events.empty())
        m_table->selectRow(0);
}

void AlarmsDialog::acknowledgeChosen()
{
    const int row = m_table->currentRow();
    // currentRow is −1 when no row is selected.
    if (row < 0 || row >= int(m_events.size())) {
        say(QStringLiteral("Vyberte alarm, který chcete potvrdit."));
        return;
    }
    const QString by = m_by->text().trimmed();
    const QString comment = m_comment->text().trimmed();
    // Text of spaces alone counts as empty after trimming. Focus goes to the name field first,
    // otherwise to the comment.
    if (by.isEmpty() || comment.isEmpty()) {
        say(QStringLiteral("Vyplňte, kdo alarm potvrzuje, a komentář."));
        (by.isEmpty() ? m_by : m_comment)->setFocus();
        return;
    }
    // The id is taken before reload re-sorts m_events, which would change what the row points to.
    const long long id = m_events[std::size_t(row)].id;
    try {
        // Opened without the Read mode that reload uses, since this call writes.
        const auto record = Archive::openArchive(m_path.toStdString());
        const Archive::Acknowledging done =
            record->acknowledgeAlarm(id, by.toStdString(), comment.toStdString());
        // Reloading also shows another person's acknowledgement when the alarm was already taken.
        reload();
        if (done == Archive::Acknowledging::AlreadyAcknowledged)
            say(QStringLiteral("Alarm %1 už potvrdil někdo jiný.").arg(id));
        else if (done == Archive::Acknowledging::NoSuchAlarm)
            say(QStringLiteral("Alarm %1 v archivu není.").arg(id));
        else
            say(QStringLiteral("Alarm %1 potvrzen.").arg(id));
        // Only the comment is cleared; the name stays for the next acknowledgement. After an
        // exception neither field is cleared.
        m_comment->clear();
    } catch (const Archive::ArchiveError& error) {
        say(QStringLiteral("Alarm nelze potvrdit. %1").arg(archiveErrorText(error, m_path)));
    }
}

void AlarmsDialog::say(const QString& text)
{
    // Every outcome and error the dialog reports passes through this one label.
    m_status->setText(text);
}
