#pragma once

#include <QString>

// The window's setting "Archiv": the archive file, or a PostgreSQL server's
// address (postgresql://…, service=…), kept in kestrova/archive in the
// user's configuration folder; without it, the default file.
QString windowArchiveLocation();
// Empty goes back to the default file. False when the setting cannot be written.
bool setWindowArchiveLocation(const QString& location);

// Whether an archive may be there to read: a file that exists; a server's
// database is found or refused when it is opened.
bool archiveMayBeThere(const QString& location);
// What the window's texts show: the file, or the server without its password.
QString shownArchive(const QString& location);
