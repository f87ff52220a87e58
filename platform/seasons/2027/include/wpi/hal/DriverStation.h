#pragma once

// The same in every season: see standin/HalDriverStation.h.
#include <standin/HalDriverStation.h>
