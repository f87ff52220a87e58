#pragma once

// The same in every season: see standin/HalI2C.h.
#include <standin/HalI2C.h>
