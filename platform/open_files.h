// The number of files the program may hold open at once.
#pragma once

// Raises the soft limit of open files to the hard one, as programs that open many files do: a folder search
// of a tree of many small folders, beside the open documents and watched folders, must not run out under
// the 1 024 a desktop session gives. Returns the soft limit in force afterwards (0 when it cannot be read).
unsigned long RaiseOpenFileLimit();
