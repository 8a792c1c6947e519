#include "app/archiveerrortext.h"

#include "app/archivesetting.h"
#include "archive/archivelocation.h"
#include "archive/record.h"

namespace
{

// A server's own words say more than a file's would (unreachable, refused login, no right to write).
QString serverErrorText(const Archive::ArchiveError& error, const QString& shown)
{
    using Reason = Archive::ArchiveError::Reason;
    switch (error.reason()) {
    case Reason::CannotOpen:
        return QStringLiteral(
                   "Archiv na serveru %1 nelze otevřít: server neodpovídá nebo odmítl připojení.\n\n%2")
            .arg(shown, QString::fromUtf8(error.what()));
    case Reason::ReadOnly:
        return QStringLiteral("Do archivu na serveru %1 nelze zapisovat: role, pod kterou se Kestrova "
                              "připojuje, má jen právo čtení.")
            .arg(shown);
    case Reason::NotAnArchive:
        return QStringLiteral("Databáze %1 není archiv Kestrovy; zůstala, jak byla.\n\n%2")
            .arg(shown, QString::fromUtf8(error.what()));
    default:
        return QString::fromUtf8(error.what());
    }
}

} // namespace

QString archiveErrorText(const Archive::ArchiveError& error, const QString& location)
{
    const QString path = shownArchive(location);
    if (Archive::isServerLocation(location.toStdString()))
        return serverErrorText(error, path);
    using Reason = Archive::ArchiveError::Reason;
    switch (error.reason()) {
    case Reason::NotAnArchive:
        return QStringLiteral("Soubor %1 není archiv Kestrovy; zůstal, jak byl.").arg(path);
    case Reason::Newer:
        return QStringLiteral(
                   "Archiv %1 zapsala novější verze Kestrovy a tato jej neumí číst; zůstal, jak byl.")
            .arg(path);
    case Reason::Busy:
        return QStringLiteral("Archiv %1 právě používá jiný program (například noční stahování). "
                              "Zkuste to za chvíli znovu.")
            .arg(path);
    case Reason::Full:
        return QStringLiteral("Na disku s archivem %1 není volné místo.").arg(path);
    case Reason::ReadOnly:
        return QStringLiteral("Do archivu %1 nelze zapisovat: soubor nebo jeho složka jsou jen pro čtení.")
            .arg(path);
    case Reason::Damaged:
        return QStringLiteral("Archiv %1 je poškozený.").arg(path);
    case Reason::CannotOpen:
        return QStringLiteral("Archiv %1 nelze otevřít ani vytvořit: chybí jeho složka nebo oprávnění k ní.")
            .arg(path);
    case Reason::Other:
        break;
    }
    return QString::fromUtf8(error.what());
}
