#pragma once

// A profile store over a real database in a temporary home, with the cells
// the override page works on: two profiles (1 and 2), two global rules
// (70 and 71), two scripts (5 "rewrite" and 6 "strip ads") and profile 1's
// added rules as given.

#include "database/database.h"
#include "database/rules_dao.h"
#include "providers/database/profile_cells.h"
#include "providers/database/rule_cells.h"
#include "providers/app/view_cells.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

#include <QCoreApplication>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <string>

struct OverridesStore {
    // `addedSql`: rows of profile 1's added rules, e.g. "(10, 'DOMAIN,a.test,DIRECT')".
    explicit OverridesStore(const std::string &addedSql = {}) {
        Profile first;
        first.id = 1;
        first.label = QStringLiteral("Work");
        Profile second;
        second.id = 2;
        second.label = QStringLiteral("Home");
        profiles.put(first);
        profiles.put(second);
        std::string sql =
            R"(INSERT INTO "scripts" VALUES (5, 'rewrite', 0), (6, 'strip ads', 0);
               INSERT INTO "rules" VALUES (70, 'DOMAIN-SUFFIX,ads.example,REJECT'), (71, 'GEOIP,LAN,DIRECT,no-resolve');
               INSERT INTO "profile_rule_mapping" VALUES ('g70', NULL, 70, 'added', 'a1'), ('g71', NULL, 71, 'added', 'a0');)";
        if (!addedSql.empty()) {
            sql += "INSERT INTO \"rules\" VALUES " + addedSql + ";";
            sql += "INSERT INTO \"profile_rule_mapping\" SELECT '1_' || id || '_added', 1, id, 'added', NULL FROM "
                   "\"rules\" WHERE id NOT IN (70, 71);";
        }
        auto done = db.write<bool>(DbTable::rules | DbTable::links | DbTable::scripts, [sql](SQLite::Database &c) {
            c.exec(sql);
            return true;
        });
        done.waitForFinished();
        EXPECT_TRUE(done.result().isSuccess());
        settle();
    }
    // Waits until every write issued so far has landed and its watchers ran.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            auto read = db.read<int>([](SQLite::Database &) { return 0; });
            read.waitForFinished();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    [[nodiscard]] QList<Rule> stored(qint64 profileId) {
        auto read = db.rulesDao().allProfileAddedRules(profileId);
        read.waitForFinished();
        return read.result().data.value_or(QList<Rule>{});
    }

    pelko::testing::TempHome home;
    pelko::testing::TempDir dir;
    Database db{QString::fromStdString((dir.path() / "database.sqlite").string())};
    Profiles profiles{db};
    Scripts scripts{db};
    RuleCells rules{db};
    ViewCells view;
};
