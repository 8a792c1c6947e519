#pragma once

namespace Archive
{

// How a command means to use the archive file.
enum class OpenMode {
    // Creates a missing file (and its folder), upgrades an older one, merges.
    Write,
    // Reads an existing file and writes nothing, neither to it nor beside it:
    // an archive that only its owner may write can still be read by others.
    Read,
    // Reads as Read does, and opens a file that is Kestrova's by its
    // application id even when its schema is not exactly Kestrova's (a
    // trigger dropped, a table added): what differs is told, not refused.
    // For the commands that check an archive, never for those that use one.
    Inspect,
};

} // namespace Archive
