// Precompiled for the C++ tests of the client: GoogleTest and the headers the
// project's own precompiled header brings.
#pragma once
#include "../../cmake/pch_qt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
