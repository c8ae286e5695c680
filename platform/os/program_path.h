#pragma once
#include <string>

namespace os {

// The directory of the running program's file, ending in '/'; "" (the reason kept in
// os::LastError) when it cannot be found.
std::string ProgramDirectory();

}  // namespace os
