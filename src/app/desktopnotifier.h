#pragma once

#include <QString>

// A notification on the desktop (org.freedesktop.Notifications over the
// session's D-Bus), sent without waiting for an answer.
class DesktopNotifier
{
  public:
    // False when there is no session bus to send it on.
    static bool notify(const QString& summary, const QString& body);
};
