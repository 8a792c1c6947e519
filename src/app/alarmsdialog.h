#pragma once

#include "archive/record.h"

#include <QDialog>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Alarmy": the archive's alarms, those not yet acknowledged first, and the
// acknowledgement of the chosen one with who and a comment. Every control
// has a label with a shortcut or a name a screen reader says; what happened
// is said in the status line.
class AlarmsDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit AlarmsDialog(const QString& archivePath, QWidget* parent = nullptr);

    // Reads the alarms again from the archive.
    void reload();
    QTableWidget* table() const { return m_table; }
    QLineEdit* byEdit() const { return m_by; }
    QLineEdit* commentEdit() const { return m_comment; }
    QPushButton* acknowledgeButton() const { return m_acknowledge; }
    QLabel* statusLabel() const { return m_status; }

  private:
    void acknowledgeChosen();
    void showEvents(const std::vector<Archive::AlarmEvent>& events);
    void say(const QString& text);

    QString m_path;
    std::vector<Archive::AlarmEvent> m_events;
    QTableWidget* m_table;
    QLineEdit* m_by;
    QLineEdit* m_comment;
    QPushButton* m_acknowledge;
    QLabel* m_status;
};

// "ALARM fridge T1 nad mezí 8 °C od 13.12.2026 02:10:00", as the window says an alarm.
QString alarmSummary(const Archive::AlarmEvent& event);
