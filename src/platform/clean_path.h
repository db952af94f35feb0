#pragma once

#include <string>
#include <string_view>

// The shortest path naming the same place, by text alone (no file system): repeated slashes
// become one, "." elements go, each ".." removes the element before it, a rooted path never
// rises above "/" while a relative one keeps leading ".." elements, no trailing slash; empty
// text becomes ".".
std::string cleanPath(std::string_view p);
