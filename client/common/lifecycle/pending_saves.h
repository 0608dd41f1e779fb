#pragma once

// What is still to be written when the client hides or exits: the settings
// save the debouncer holds back, and the database writes already queued. The
// exit and hide-to-tray run this inside their own time budget.

#include <QCoroTask>

#include <chrono>

class Database;
class StateContainer;

// True when everything was written within `limit`; the work left over runs on
// unobserved.
QCoro::Task<bool> flushPendingSaves(StateContainer &container, Database *database, std::chrono::milliseconds limit);
