// WPILib's utility library from the 2022 season on: nothing the library
// uses lives there any more, but robot programs still load it. The stand-in
// keeps it with one addition of its own, so that a program can tell which
// season's stand-in it was linked with.

#include <standin/Season.h>

namespace standin {

int PlatformSeason() { return STANDIN_WPILIB_SEASON; }

}  // namespace standin
