#pragma once
#include <string>

namespace os {

// The run's private temporary directory (mode 0700, under $TMPDIR or /tmp, named after the
// process), made on first use and returned as an absolute path ending in '/'. "" when it
// cannot be made. It is removed with everything in it by RemovePrivateTempDir, which also
// runs at exit; making one also removes those that killed runs of this user have left.
const std::string& PrivateTempDir();

// Removes the private temporary directory and its contents now; a later PrivateTempDir
// makes a fresh one. Only the process that made the directory removes it (a forked child
// exiting leaves its parent's files alone).
void RemovePrivateTempDir();

// Makes a new, empty, uniquely named file "KSX......" in the private temporary directory
// and returns its path, or "" when none could be made.
std::string CreateUniqueTempFile();

}  // namespace os
