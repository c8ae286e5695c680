/*
 * Wraps the os path functions for String arguments, passing each path's C text and turning the
 * results into engine values. GetFileLength opens the file only to measure it.
 */
#include "engine/util/file_paths.h"

#include <climits>
#include <cstdio>

#include "platform/os/files.h"
#include "platform/os/run_file.h"

// The os::PathType value is passed on as its underlying number.
int GetFileType(const String& path) { return static_cast<int>(os::GetPathType(path.Text())); }

int GetFileLength(const String& path) {
    std::FILE* f = os::OpenFile(path.Text(), "rb");
    if (!f) {
        return 0;
    }
    int64_t end = os::StreamLength(f);
    std::fclose(f);
    if (end < 0) {
        return 0;
    }
    // Lengths above INT32_MAX are reported as INT32_MAX.
    return end > INT32_MAX ? INT32_MAX : int(end);
}

bool CopyFileTo(const String& source, const String& destination) {
    return os::CopyFileReplacing(source.Text(), destination.Text());
}

void RemoveFile(const String& path) { os::DeleteFile(path.Text()); }

bool MakeDir(const String& path) { return os::MakeDirectory(path.Text()); }

bool RemoveDir(const String& path) { return os::RemoveDirectory(path.Text()); }

bool ChangeDir(const String& path) { return os::ChangeDirectory(path.Text()); }

String GetCurrentDir() { return String(os::CurrentDirectory().c_str()); }

int RunFile(const String& path) {
    os::ReplaceProcess(path.Text());  // returns only when the program could not be started
    return 0;
}
