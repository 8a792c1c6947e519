#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <array>
#include <utility>

// What a person chose for a report in the window: the days of the period
// (both included) and the sensors T1..T8 to show.
struct ReportChoice {
    QDate from;
    QDate to;
    std::array<bool, 8> sensors{true, true, true, true, true, true, true, true};
    // The archive's modules the report may read instead of the window's
    // table, and the one chosen; empty: the table.
    QStringList archiveModules;
    // The days of each archive module's first and last reading, in the
    // order of archiveModules: choosing a module proposes its days.
    QList<std::pair<QDate, QDate>> archiveDays;
    QString module;
    // An archive's report only: who signs it (empty: nobody), in what
    // meaning (false: reviewed, "Zkontroloval"; true: approved, "Schválil"),
    // and whether the audit trail of the period is appended.
    QString signer;
    bool approved = false;
    bool auditTrail = false;
};
