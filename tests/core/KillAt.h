// A process killed at an exact step of the road: the renames that give files their real names are
// watched, and the process kills itself just before or just after the one named.
#pragma once

#include <string>

// From now on this process ends by SIGKILL at the rename onto Name: a name of a file, or a
// folder and a name ("Outbound/Split_H.txt"). Meant for a forked child.
void KillAtRename(const std::string& Name, bool After);
