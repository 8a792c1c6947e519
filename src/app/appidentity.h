#pragma once

#include <QIcon>

// The name under which the desktop knows the program: its desktop entry
// (cz.kestrova.Kestrova.desktop), its icon and its AppStream metainfo.
inline constexpr char kDesktopFileName[] = "cz.kestrova.Kestrova";

// The program's own icon, at the sizes it is drawn in.
QIcon applicationIcon();
