#include "app/programsettings.h"

#include "app/inifile.h"
#include "data/cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <stdexcept>

namespace
{

constexpr std::string_view kSection = "Settings";
constexpr std::string_view kAddressKey = "IPAddress";
constexpr std::string_view kColorKey = "GraphColor";
// A settings file is a few lines; anything larger is not ours to parse.
constexpr qint64 kMaxSettingsFileSize = 1 << 20;

// Nothing when the file is missing; no value when it exists but cannot be read
// (too large, no permission, a folder).
std::optional<std::string> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::string();
    if (file.size() > kMaxSettingsFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxSettingsFileSize);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

[[noreturn]] void throwWriteError(const QString& iniPath, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Nastavení programu nelze zapsat do souboru %1: %2")
                                 .arg(QFileInfo(iniPath).absoluteFilePath(), reason)
                                 .toStdString());
}

std::string toCp1250(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Cp1250::fromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString fromCp1250(std::string_view bytes)
{
    return QString::fromStdString(Cp1250::toUtf8(bytes));
}

bool isSameFolder(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QString userConfigFolder(const SettingsPlaces& places)
{
    // A relative $XDG_CONFIG_HOME is to be ignored, as an unset one is.
    const QString base = QDir::isAbsolutePath(places.configHome)
                             ? places.configHome
                             : QDir(places.home).filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("kestrova"));
}

} // namespace

QString settingsFileLocation(const SettingsPlaces& places)
{
    const QFileInfo executable(places.executablePath);
    const QString fileName = executable.completeBaseName() + QStringLiteral(".ini");
    const QString besideExecutable = executable.dir().filePath(fileName);
    if (QFileInfo::exists(besideExecutable) ||
        !isSameFolder(executable.absolutePath(), places.installedBinDir))
        return besideExecutable;
    return QDir(userConfigFolder(places)).filePath(fileName);
}

QString settingsPathFor(const QString& executablePath, const QString& installedBinDir)
{
    return settingsFileLocation(
        {executablePath, installedBinDir, qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath()});
}

ProgramSettings readProgramSettings(const QString& iniPath)
{
    const IniFile ini(readBytes(iniPath).value_or(std::string()));
    ProgramSettings settings;
    if (auto address = ini.readString(kSection, kAddressKey)) {
        settings.address = fromCp1250(*address);
        settings.addressBytes = std::move(*address);
    }
    settings.graphColor = ini.readInteger(kSection, kColorKey, ProgramSettings::kDefaultColor);
    return settings;
}

void writeProgramSettings(const QString& iniPath, const ProgramSettings& settings)
{
    // A file that exists but cannot be read is not replaced: its other lines would be lost.
    const auto existing = readBytes(iniPath);
    if (!existing)
        throwWriteError(iniPath, QStringLiteral("stávající soubor nelze přečíst"));
    IniFile ini(*existing);
    ini.writeString(kSection, kAddressKey, settings.addressBytes.value_or(toCp1250(settings.address)));
    ini.writeInteger(kSection, kColorKey, settings.graphColor);
    const std::string text = ini.text();

    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    QSaveFile file(iniPath);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throwWriteError(iniPath, file.errorString());
}
