// The notes of a render request: "KEY@TIME:DUR,..." with KEY 0..127 and
// TIME and DUR in seconds.
#pragma once

#include <string>
#include <vector>

namespace vhost
{

struct Note
{
    int key;
    double startSeconds;
    double lengthSeconds;
};

// False, with a reason, for any malformed entry.
bool parseNoteList(const std::string& text, std::vector<Note>& notes, std::string& error);

} // namespace vhost
