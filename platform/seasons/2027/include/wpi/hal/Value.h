#pragma once

// The same in every season: see standin/HalValue.h.
#include <standin/HalValue.h>
