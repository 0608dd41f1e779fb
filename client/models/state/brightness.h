#pragma once

#include "common/enum_meta.h"

// The system's light or dark appearance.
PELKO_ENUM(Brightness, light, dark)
