#pragma once
// What a test wrote into a temporary stream (std::tmpfile()), read back from the start;
// the stream is closed.
#include <cstdio>
#include <string>

namespace kxtest {

inline std::string Drain(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

}  // namespace kxtest
