#include "controller/boot_account.h"

using namespace Qt::StringLiterals;

QString signedInToken() { return u"bm-gqnrkjh"_s; }
