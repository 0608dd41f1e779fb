#pragma once

#include <QFlags>

// The tables a statement writes or a watched query reads.
enum class DbTable : unsigned {
    profiles = 1,
    scripts = 2,
    rules = 4,
    links = 8,  // profile_rule_mapping
};
Q_DECLARE_FLAGS(DbTables, DbTable)
Q_DECLARE_OPERATORS_FOR_FLAGS(DbTables)
