// Giving up root once the port permission is held.
#pragma once

#include <string>

namespace platform::board {

// Drops to the real user (the one who ran sudo, when the real user is root
// through sudo): supplementary groups, group and user ids, and every
// capability left, then checks that root cannot be taken back. False with a
// one-line reason when any step fails or root stays within reach.
bool DropRoot(std::string& error);

}  // namespace platform::board
