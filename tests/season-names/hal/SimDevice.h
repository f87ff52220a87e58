#pragma once
// The 2020-2026 path of a header WPILib 2027 renamed; see SeasonNames.h.
#include "../SeasonNames.h"
