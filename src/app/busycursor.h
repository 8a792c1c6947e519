#pragma once

#include <QApplication>

// Shows the busy cursor over the whole application for as long as it lives,
// so a handler that runs for a while says so, and gives it back however the
// handler ends.
class BusyCursor
{
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
