#include "models/core/core_event.h"
