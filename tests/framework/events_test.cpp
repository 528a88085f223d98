#include "framework/events.hpp"

#include <gtest/gtest.h>

TEST(Events, Placeholder) { SUCCEED(); }
