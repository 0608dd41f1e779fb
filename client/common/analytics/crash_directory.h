#pragma once

#include <QString>

// The folder of crash markers and minidumps: "crashes" in the client's home
// (application-support) folder. The native host, the crash reporter and the
// reporting pass all take it from here, so what is written is what is read.
QString crashDirectoryPath();
