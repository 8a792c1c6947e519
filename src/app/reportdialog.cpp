#include "app/reportdialog.h"

#include "app/dateeditaccessible.h"
#include "app/readingdays.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QDateEdit* dateEdit(const QDate& date, const QString& name, const QString& description, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setDateRange(ReadingDays::firstDay(), ReadingDays::lastDay());
    edit->setAccessibleName(name);
    edit->setAccessibleDescription(description);
    return edit;
}

} // namespace

ReportDialog::ReportDialog(const ReportChoice& initial, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zpráva"));
    DateEditAccessible::install();
    setAccessibleName(QStringLiteral("Zpráva o teplotách"));
    auto* form = new QFormLayout;
    // Named as labelled, so that a voice command "Od" finds the field.
    m_from = dateEdit(initial.from, QStringLiteral("Od"), QStringLiteral("První den období"), this);
    m_to = dateEdit(initial.to, QStringLiteral("Do"), QStringLiteral("Poslední den období"), this);
    auto* fromLabel = new QLabel(QStringLiteral("&Od:"), this);
    auto* toLabel = new QLabel(QStringLiteral("&Do:"), this);
    fromLabel->setBuddy(m_from);
    toLabel->setBuddy(m_to);
    m_source = new QComboBox(this);
    m_source->addItem(QStringLiteral("Tabulka v okně"));
    for (const QString& module : initial.archiveModules)
        m_source->addItem(QStringLiteral("Archiv: %1").arg(module), module);
    m_source->setCurrentIndex(std::max(0, int(initial.archiveModules.indexOf(initial.module)) + 1));
    m_source->setAccessibleName(QStringLiteral("Zdroj"));
    m_source->setAccessibleDescription(QStringLiteral("Zdroj odečtů"));
    // Another source proposes its own days: the table's, or the module's in the archive.
    connect(m_source, &QComboBox::currentIndexChanged, this, [this, initial](int index) {
        if (index > initial.archiveDays.size())
            return;
        m_from->setDate(index == 0 ? initial.from : initial.archiveDays[index - 1].first);
        m_to->setDate(index == 0 ? initial.to : initial.archiveDays[index - 1].second);
    });
    auto* sourceLabel = new QLabel(QStringLiteral("&Zdroj:"), this);
    sourceLabel->setBuddy(m_source);
    form->addRow(sourceLabel, m_source);
    form->addRow(fromLabel, m_from);
    form->addRow(toLabel, m_to);

    auto* sensors = new QGroupBox(QStringLiteral("Čidla"), this);
    sensors->setAccessibleName(QStringLiteral("Čidla"));
    sensors->setAccessibleDescription(QStringLiteral("Čidla ve zprávě"));
    auto* grid = new QGridLayout(sensors);
    for (int i = 0; i < 8; ++i) {
        QCheckBox* box = new QCheckBox(QStringLiteral("T&%1").arg(i + 1), sensors);
        box->setChecked(initial.sensors[std::size_t(i)]);
        box->setAccessibleName(QStringLiteral("Čidlo T%1").arg(i + 1));
        grid->addWidget(box, i / 4, i % 4);
        m_sensors[std::size_t(i)] = box;
    }

    // A signature is bound to its file by the archive's audit trail: only an archive's report has one.
    m_signing = new QGroupBox(QStringLiteral("Podpis a auditní záznam"), this);
    m_signing->setAccessibleName(QStringLiteral("Podpis a auditní záznam"));
    auto* signingForm = new QFormLayout(m_signing);
    m_signer = new QLineEdit(initial.signer, m_signing);
    m_signer->setAccessibleName(QStringLiteral("Podepisuje"));
    m_signer->setAccessibleDescription(
        QStringLiteral("Jméno toho, kdo zprávu podepisuje; prázdné: zpráva nebude podepsána"));
    auto* signerLabel = new QLabel(QStringLiteral("&Podepisuje:"), m_signing);
    signerLabel->setBuddy(m_signer);
    m_meaning = new QComboBox(m_signing);
    m_meaning->addItems({QStringLiteral("Zkontroloval"), QStringLiteral("Schválil")});
    m_meaning->setCurrentIndex(initial.approved ? 1 : 0);
    m_meaning->setAccessibleName(QStringLiteral("Význam podpisu"));
    m_meaning->setAccessibleDescription(QStringLiteral("Význam podpisu: Zkontroloval nebo Schválil"));
    auto* meaningLabel = new QLabel(QStringLiteral("&Význam podpisu:"), m_signing);
    meaningLabel->setBuddy(m_meaning);
    m_auditTrail = new QCheckBox(QStringLiteral("Připojit &auditní záznam období"), m_signing);
    m_auditTrail->setChecked(initial.auditTrail);
    m_auditTrail->setAccessibleName(QStringLiteral("Připojit auditní záznam období"));
    signingForm->addRow(signerLabel, m_signer);
    signingForm->addRow(meaningLabel, m_meaning);
    signingForm->addRow(m_auditTrail);
    const auto enableSigning = [this] { m_signing->setEnabled(m_source->currentIndex() > 0); };
    connect(m_source, &QComboBox::currentIndexChanged, this, enableSigning);
    enableSigning();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Uložit zprávu…"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sensors);
    layout->addWidget(m_signing);
    layout->addWidget(buttons);
    m_source->setEnabled(!initial.archiveModules.isEmpty());
    // Tab walks the rows as they are shown: source, days, sensors, buttons.
    setTabOrder(m_source, m_from);
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_sensors.front());
    for (std::size_t i = 1; i < m_sensors.size(); ++i)
        setTabOrder(m_sensors[i - 1], m_sensors[i]);
    setTabOrder(m_sensors.back(), m_signer);
    setTabOrder(m_signer, m_meaning);
    setTabOrder(m_meaning, m_auditTrail);
    if (m_source->isEnabled())
        m_source->setFocus();
    else
        m_from->setFocus();
}

ReportChoice ReportDialog::choice() const
{
    ReportChoice chosen;
    chosen.from = m_from->date();
    chosen.to = m_to->date();
    chosen.module = m_source->currentData().toString();
    if (chosen.to < chosen.from)
        std::swap(chosen.from, chosen.to);
    for (std::size_t i = 0; i < m_sensors.size(); ++i)
        chosen.sensors[i] = m_sensors[i]->isChecked();
    if (!chosen.module.isEmpty()) {
        chosen.signer = m_signer->text().trimmed();
        chosen.approved = m_meaning->currentIndex() == 1;
        chosen.auditTrail = m_auditTrail->isChecked();
    }
    return chosen;
}
