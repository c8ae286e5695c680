#include "engine/util/file_table.h"

#include <climits>
#include <string>

#include "engine/util/file_slots.h"
#include "engine/util/util_state.h"
#include "platform/os/files.h"
#include "platform/os/temp_dir.h"

namespace {

// The table is normally made at engine start-up; an open before that makes it, so the
// file functions never fail just for being called early.
FileTable& Table() {
    auto& files = gUtil.files;
    if (!files) {
        files = std::make_unique<FileTable>();
    }
    return *files;
}

int32_t StreamLength(std::FILE* stream) {
    int64_t end = os::StreamLength(stream);
    if (end < 0) {
        return 0;
    }
    return end > INT32_MAX ? INT32_MAX : int32_t(end);
}

int RegisterSlot(std::FILE* stream, const String& name, int kind, bool temporary) {
    FileTable& table = Table();
    if (table.count >= kFileTableSlots) {
        if (stream) {
            std::fclose(stream);
        }
        return 0;
    }
    int32_t size = stream ? StreamLength(stream) : 0;
    for (int i = 0; i < kFileTableSlots; ++i) {
        FileSlot& slot = table.slots[i];
        if (slot.used) {
            continue;
        }
        slot.used = true;
        slot.stream = stream;
        slot.name = name;
        slot.position = 0;
        slot.size = size;
        slot.kind = kind;
        slot.search.reset();
        slot.temporary = temporary;
        slot.lastAccess = FileSlot::LastAccess::None;
        ++table.count;
        return i + 1;
    }
    if (stream) {
        std::fclose(stream);
    }
    return 0;
}

int OpenStream(const String& path, const char* mode, bool temporary) {
    std::FILE* stream = os::OpenFile(path.Text(), mode);
    if (!stream) {
        return 0;
    }
    return RegisterSlot(stream, path, kFileKindFile, temporary);
}

void ClearSlot(FileSlot& slot) { slot = FileSlot(); }

// A name for a file inside the temporary directory: never a path that leads out of it.
bool IsPlainFileName(const char* name) {
    std::string n = name;
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

}  // namespace

FileSlot* FindUsedSlot(int handle) {
    auto& files = gUtil.files;
    if (!files || handle < 1 || handle > kFileTableSlots) {
        return nullptr;
    }
    FileSlot& slot = files->slots[handle - 1];
    return slot.used ? &slot : nullptr;
}

FileSlot* FindFileSlot(int handle) {
    FileSlot* slot = FindUsedSlot(handle);
    return slot && slot->kind == kFileKindFile ? slot : nullptr;
}

FileSlot* FindOpenFile(int handle) {
    FileSlot* slot = FindFileSlot(handle);
    return slot && slot->stream ? slot : nullptr;
}

void CreateFileTable() {
    Table();  // a table that already exists keeps its open files
}

void FreeFileTable() {
    auto& files = gUtil.files;
    if (!files) {
        return;
    }
    for (FileSlot& slot : files->slots) {
        if (!slot.used) {
            continue;
        }
        if (slot.stream) {
            std::fclose(slot.stream);
            slot.stream = nullptr;
        }
        if (slot.temporary) {
            os::DeleteFile(slot.name.Text());
        }
        slot.search.reset();
        ClearSlot(slot);
    }
    files.reset();
    // Everything else the engine left in its temporary directory (pack entries written out
    // for decoders, say) goes with it: nothing of this run stays behind.
    os::RemovePrivateTempDir();
}

int OpenFileUpdate(const String& path) { return OpenStream(path, "rb+", false); }
int OpenFileRead(const String& path) { return OpenStream(path, "rb", false); }
int OpenFileWrite(const String& path) { return OpenStream(path, "wb+", false); }

int OpenTempFile(const String& name) {
    const std::string& dir = os::PrivateTempDir();
    if (dir.empty() || !IsPlainFileName(name.Text())) {
        return 0;
    }
    return OpenStream(String((dir + name.Text()).c_str()), "wb+", true);
}

int CreateTempFile() {
    std::string path = os::CreateUniqueTempFile();
    if (path.empty()) {
        return 0;
    }
    int handle = OpenStream(String(path.c_str()), "wb+", true);
    if (handle == 0) {
        os::DeleteFile(path);  // nobody knows its name: nothing would ever delete it
    }
    return handle;
}

void CloseFile(int handle) {
    FileSlot* slot = FindOpenFile(handle);
    if (!slot) {
        return;
    }
    std::fclose(slot->stream);
    slot->stream = nullptr;
    if (slot->temporary) {
        // Stays registered (and counted) so that shutdown deletes the file by its name.
        slot->position = 0;
        slot->size = 0;
        slot->search.reset();
        slot->lastAccess = FileSlot::LastAccess::None;
        return;
    }
    ClearSlot(*slot);
    --gUtil.files->count;
}

int OpenDir(const String& path) {
    if (os::GetPathType(path.Text()) != os::PathType::Directory) {
        return 0;
    }
    return RegisterSlot(nullptr, path, kFileKindDirectory, false);
}

void CloseDir(int handle) {
    FileSlot* slot = FindUsedSlot(handle);
    if (!slot || slot->kind != kFileKindDirectory) {
        return;
    }
    ClearSlot(*slot);
    --gUtil.files->count;
}

String NextFile(int handle) {
    FileSlot* slot = FindUsedSlot(handle);
    if (!slot || slot->kind != kFileKindDirectory) {
        return String();
    }
    if (!slot->search) {
        // A search that cannot start stays in place and reports no entries.
        slot->search = std::make_unique<os::DirectoryReader>();
        slot->search->Open(slot->name.Text());
    }
    std::string name;
    if (!slot->search->Next(name)) {
        return String();
    }
    return String(name.c_str());
}

String GetFileName(int handle) {
    FileSlot* slot = FindUsedSlot(handle);
    return slot ? slot->name : String();
}
