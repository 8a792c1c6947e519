#include "app/archivesetting.h"

#include "archive/archivelocation.h"
#include "archive/sqlitearchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

QString settingFile()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString folder = config.startsWith(QLatin1Char('/')) ? config : QDir::homePath() + "/.config";
    return folder + "/kestrova/archive";
}

} // namespace

QString windowArchiveLocation()
{
    QFile file(settingFile());
    if (file.open(QIODevice::ReadOnly)) {
        const QString location = QString::fromUtf8(file.readLine()).trimmed();
        if (!location.isEmpty())
            return location;
    }
    return QString::fromStdString(Archive::defaultArchivePath());
}

bool setWindowArchiveLocation(const QString& location)
{
    const QString path = settingFile();
    if (location.trimmed().isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(location.trimmed().toUtf8() + "\n");
    return file.commit();
}

bool archiveMayBeThere(const QString& location)
{
    return Archive::isServerLocation(location.toStdString()) || QFileInfo(location).isFile();
}

QString shownArchive(const QString& location)
{
    return QString::fromStdString(Archive::shownLocation(location.toStdString()));
}
