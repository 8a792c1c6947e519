#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

// The two values the program keeps between runs, in an INI file named after
// the executable: same base name, extension ".ini" (where: settingsFileLocation).
struct ProgramSettings {
    static constexpr std::int32_t kDefaultColor = 255;
    static inline const QString kDefaultAddress = QStringLiteral("127.0.0.1");

    QString address = kDefaultAddress;
    std::int32_t graphColor = kDefaultColor;
    // "IPAddress" byte for byte as the file holds it. When set, it is written
    // in place of address: a value the user did not change goes back with
    // bytes that code page 1250 leaves undefined and at its full length.
    std::optional<std::string> addressBytes;
};

// What decides where the settings file lives.
struct SettingsPlaces {
    QString executablePath;
    QString installedBinDir; // the install prefix's bin; empty: never installed
    QString configHome;      // $XDG_CONFIG_HOME as set, possibly empty
    QString home;            // the user's home folder
};

// A <base>.ini that already exists beside the executable is used; otherwise, when the
// executable runs from the folder it was installed to, <base>.ini in the user's
// configuration folder ($XDG_CONFIG_HOME/kestrova/ or ~/.config/kestrova/); otherwise
// <base>.ini beside the executable.
QString settingsFileLocation(const SettingsPlaces& places);

// The settings file of this executable, with the configuration folders of the
// running user; computed afresh on each call.
QString settingsPathFor(const QString& executablePath, const QString& installedBinDir = QString());

// Missing file, section or key gives the defaults; a "GraphColor" that is no
// 32-bit integer gives 255; a present but empty "IPAddress" stays empty.
ProgramSettings readProgramSettings(const QString& iniPath);

// Writes both keys and keeps every other line of the file; a missing folder is
// created first. Throws std::runtime_error with a message for the user when the
// file cannot be written.
void writeProgramSettings(const QString& iniPath, const ProgramSettings& settings);
