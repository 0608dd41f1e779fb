// Records whose field lists the record_list_* tests break one way each: every
// case must fail to compile, with the error that names the fault. Without a
// case the file compiles, which shows the failures come from the cases.

#include "common/record.h"

#include <optional>

namespace {

struct Aggregate {
    qint64 id = 0;
    QString label;
    std::optional<QString> note;

#if defined(PROBE_MISSING_MEMBER)
#define AGGREGATE_FIELDS(F) F(id, "id", Required) F(label, "label", Optional)
#elif defined(PROBE_NAMED_TWICE)
#define AGGREGATE_FIELDS(F) F(id, "id", Required) F(label, "label", Optional) F(label, "label", Optional)
#else
#define AGGREGATE_FIELDS(F) F(id, "id", Required) F(label, "label", Optional) F(note, "note", Optional)
#endif
    PELKO_RECORD(Aggregate, AGGREGATE_FIELDS)
#undef AGGREGATE_FIELDS
};

// Not an aggregate: it has constructors.
struct Constructed {
    Constructed() = default;
    explicit Constructed(qint64 id) : id(id) {}

    qint64 id = 0;
    QList<QString> tags;

#if defined(PROBE_MISSING_WITH_CONSTRUCTOR)
#define CONSTRUCTED_FIELDS(F) F(id, "id", Skip)
#else
#define CONSTRUCTED_FIELDS(F) F(id, "id", Skip) F(tags, "tags", Skip)
#endif
    PELKO_RECORD(Constructed, CONSTRUCTED_FIELDS)
#undef CONSTRUCTED_FIELDS
};

// A JSON list of its own beside the text list.
struct OwnJsonList {
    QString user;
    QString secret;

#define OWN_JSON_LIST_TEXT_FIELDS(F) F(user, "user", Required) F(secret, "secret", Unlisted)
#if defined(PROBE_JSON_LIST_MISSING)
#define OWN_JSON_LIST_FIELDS(F) F(user, "user", Required)
#else
#define OWN_JSON_LIST_FIELDS(F) F(user, "user", Required) F(secret, "secret", Required)
#endif
    PELKO_RECORD(OwnJsonList, OWN_JSON_LIST_TEXT_FIELDS)
    PELKO_RECORD_FROM_JSON(OwnJsonList, OWN_JSON_LIST_FIELDS)
#undef OWN_JSON_LIST_TEXT_FIELDS
#undef OWN_JSON_LIST_FIELDS
};

}  // namespace

QString recordListProbe() {
    return Aggregate{}.toString() + Constructed{}.toString() + OwnJsonList::fromJson(Json::object()).toString();
}
