#include <gtest/gtest.h>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
