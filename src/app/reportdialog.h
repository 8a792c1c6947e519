#pragma once

#include "app/reportchoice.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;

// "Zpráva": the period and the sensors of a report, before the save dialog.
// Every control has a label with a shortcut or a name a screen reader says.
class ReportDialog : public QDialog
{
    Q_OBJECT
  public:
    ReportDialog(const ReportChoice& initial, QWidget* parent = nullptr);

    ReportChoice choice() const;
    QDateEdit* fromEdit() const { return m_from; }
    QDateEdit* toEdit() const { return m_to; }
    QComboBox* sourceBox() const { return m_source; }
    QCheckBox* sensorBox(int sensor) const { return m_sensors.at(std::size_t(sensor)); }
    QLineEdit* signerEdit() const { return m_signer; }
    QComboBox* meaningBox() const { return m_meaning; }
    QCheckBox* auditTrailBox() const { return m_auditTrail; }

  private:
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_source;
    std::array<QCheckBox*, 8> m_sensors{};
    QGroupBox* m_signing;
    QLineEdit* m_signer;
    QComboBox* m_meaning;
    QCheckBox* m_auditTrail;
};
