#include "sorvane.h"
