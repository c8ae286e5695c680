/*
 * Passes both paths' text to os::ReplaceFile and returns its result unchanged.
 */
#include "engine/util/file_replace.h"

#include "platform/os/file_replace.h"

bool ReplaceFile(const String& source, const String& destination) {
    return os::ReplaceFile(source.Text(), destination.Text());
}
