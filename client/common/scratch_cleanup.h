#pragma once

// What a client killed half-way leaves behind. Meant to run once at start-up,
// after the single-instance lock is held and before anything else writes:
// empties the scratch folder (nothing in it outlives a run) and removes the
// unfinished copies of interrupted writes beside the preferences store.
void removeLeftoverScratchFiles();
