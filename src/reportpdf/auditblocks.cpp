#include "reportpdf/auditblocks.h"

#include "reportpdf/pageflow.h"
#include "reportpdf/reporttable.h"
#include "reportpdf/reporttext.h"

#include <QPainter>

void signatureBlock(PageFlow& flow, const ReportData::Signature& signature)
{
    const double height = flow.mm(20);
    flow.reserve(height + flow.mm(3));
    const QRectF frame(flow.area().left(), flow.y(), flow.area().width(), height);
    QPainter& painter = flow.painter();
    painter.save();
    painter.setPen(QPen(Qt::black, flow.mm(0.3)));
    painter.drawRect(frame);
    const QRectF inside = frame.adjusted(flow.mm(3), flow.mm(2), -flow.mm(3), -flow.mm(2));
    painter.setFont(PageFlow::font(11, true));
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("%1: %2").arg(QString::fromUtf8(Audit::meaningCzech(signature.meaning)),
                                                  QString::fromStdString(signature.name)));
    painter.setFont(PageFlow::font(9));
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                     QStringLiteral("Podepsáno %1\nPodpis je vázán na tento soubor auditním záznamem archivu "
                                    "(kestrova-cli verify-report).")
                         .arg(QString::fromStdString(signature.at)));
    painter.restore();
    flow.advance(height + flow.mm(4));
}

namespace
{

QString whoText(const Audit::Entry& entry)
{
    QString who = QString::fromStdString(entry.login + "@" + entry.host);
    if (!entry.person.empty())
        who = QString::fromStdString(entry.person) + u'\n' + who;
    return who;
}

QString whatText(const Audit::Entry& entry)
{
    QString what = QString::fromStdString(entry.action);
    if (!entry.subject.empty())
        what += u'\n' + QString::fromStdString(entry.subject);
    return what;
}

QString detailsText(const Audit::Entry& entry)
{
    QStringList lines;
    if (!entry.oldValue.empty())
        lines << QStringLiteral("Dříve: ") + QString::fromStdString(entry.oldValue);
    if (!entry.newValue.empty())
        lines << QStringLiteral("Nově: ") + QString::fromStdString(entry.newValue);
    if (!entry.reason.empty())
        lines << QStringLiteral("Důvod: ") + QString::fromStdString(entry.reason);
    // The table's cells do not wrap: the trail's values are printed whole.
    constexpr int kDetailCharacters = 70;
    return ReportText::wrappedWords(lines.join(u'\n'), kDetailCharacters);
}

} // namespace

void auditTable(PageFlow& flow, const std::vector<Audit::Entry>& entries)
{
    flow.heading(QStringLiteral("Auditní záznam"), 12, flow.mm(12));
    ReportTable table{{{QStringLiteral("Č."), 0.05, true},
                       {QStringLiteral("Čas (UTC, posun)"), 0.17},
                       {QStringLiteral("Kdo"), 0.16},
                       {QStringLiteral("Co"), 0.16},
                       {QStringLiteral("Podrobnosti"), 0.46}},
                      {}};
    for (const Audit::Entry& entry : entries)
        table.rows.push_back({QString::number(entry.id),
                              QString::fromStdString(entry.at + "\n" + entry.utcOffset), whoText(entry),
                              whatText(entry), detailsText(entry)});
    if (table.rows.empty())
        flow.line(QStringLiteral("Žádné záznamy v období."), PageFlow::font(9), flow.mm(3));
    else
        table.draw(flow, 7);
    flow.advance(flow.mm(3));
}
