#pragma once

#include "app/tform1.h"

#include <memory>

// Creates the main window (FormCreate runs on the way), shows it and then opens
// the file named at start, if any, as a file picked in the open dialog would be.
std::unique_ptr<TForm1> startMainWindow(FormEnvironment environment, const QString& fileAtStart);
