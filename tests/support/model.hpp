// Model-building helpers for the tests (symbols, data types, code DOMs, fixtures).
#pragma once

#include <sorvane/sorvane.h>
