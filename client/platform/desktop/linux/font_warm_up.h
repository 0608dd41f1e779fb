#pragma once

// The first text a window lays out pays for the whole font database: the
// system's font configuration is read, every installed font registered and the
// interface font's fallbacks sorted, 25-40 ms on the UI thread just before
// the first frame. That work is shared by every thread and guarded by the
// database's own lock, so a worker does it while the UI thread makes the
// state and the services; the UI thread's first layout then finds it done
// (or waits only for the rest of it).

// Starts the warm-up; needs the application object, returns at once.
void warmUpFontsInBackground();
