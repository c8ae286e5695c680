/*
 * Loads assets out of the current pack. Each public loader passes WithEntry a lambda that turns
 * the entry's bytes into an image, sprite sheet, sound, video, font or bank, and WithEntry frees
 * the entry's data once that lambda returns. Sounds and videos go through temporary files because
 * their loaders read from a path. Fonts read the entry as text, and banks copy its bytes into a
 * new bank. SafeTempFileName reduces an entry name to its last path part before it is joined to
 * the temporary directory.
 */
#include "engine/pack/pack_loaders.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/sound_functions.h"
#include "engine/frame/special_folders.h"
#include "engine/graphics/images.h"
#include "engine/pack/pack_state.h"
#include "engine/pack/resource_pack.h"
#include "engine/text/fonts.h"
#include "engine/util/bank_list.h"
#include "engine/util/file_paths.h"
#include "engine/util/file_table.h"
#include "engine/video/video_list.h"

namespace {

// The common frame of every loader: find the entry, hand its bytes to `make`, free them.
// `make` gets (index, data, size) and returns the new object's handle.
template <class Make>
auto WithEntry(bool byName, const String& name, int32_t index, Make make) -> decltype(make(0, nullptr, 0)) {
    // Without a current pack, every loader returns 0.
    ResourcePack* pack = gPack.current;
    if (!pack) return 0;
    // A name goes to FindEntry and an index to LoadEntry; the index either one returns is used for
    // the size, data and free calls below.
    int32_t i = byName ? pack->FindEntry(name) : pack->LoadEntry(index);
    if (i == -1 || i == AllEntries) return 0;
    int32_t size = pack->GetEntrySize(i);
    const uint8_t* data = pack->GetEntryData(i);
    // A null data pointer still gets FreeEntryData before returning, just as a finished make does.
    if (!data) {
        pack->FreeEntryData(i);
        return 0;
    }
    // A negative entry size reaches make as 0.
    auto handle = make(i, data, size < 0 ? 0 : size);
    pack->FreeEntryData(i);
    return handle;
}

// Reads a decimal number as atoi does, but saturating instead of overflowing.
int32_t ParseSize(const char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        v = v * 10 + (*s++ - '0');
        // Once the value passes INT_MAX, it is held at INT_MAX + 1, so further digits cannot
        // overflow and a minus sign still yields INT_MIN exactly. "-99999999999" gives INT_MIN and
        // "99999999999" gives INT_MAX.
        if (v > INT_MAX) v = INT_MAX + 1LL;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int32_t(v);
}

int32_t MakeFont(const uint8_t* data, int32_t size) {
    // The text ends at the first zero byte or the end of the entry.
    const char* text = reinterpret_cast<const char*>(data);
    std::string s(text, strnlen(text, size_t(size)));
    std::string::size_type space = s.find(' ');
    // For "Mono, 12" the space is at 5, so the face is "Mono" and the size is 12. With the space
    // at 0 or 1, the face is empty.
    int32_t p = space == std::string::npos ? -1 : int32_t(space);
    // The size is parsed from the space onward, skipping whitespace; without a space, the whole
    // text is parsed as the size.
    int32_t sizeValue = ParseSize(s.c_str() + (p < 0 ? 0 : p));
    // The character just before the space is a separator, not part of the face name.
    std::string face = p - 1 > 0 ? s.substr(0, size_t(p - 1)) : std::string();
    return LoadFont(String(face.c_str()), sizeValue, 0, 0, 0);
}

int MakeBank(const uint8_t* data, int32_t size) {
    int bank = CreateBank(size);
    PokeMemory(bank, 0, data, size);
    return bank;
}

int MakeSound(const String& fileName, const uint8_t* data, int32_t size) {
    String dir = GetSpecialFolder("tempdir");
    // Without the private directory there is nowhere safe to put the file.
    if (dir.Length() == 0) return 0;
    // The entry name is cut to its last path part, so the file is placed directly in the private
    // directory.
    String path = dir + SafeTempFileName(fileName);
    int file = OpenFileWrite(path);
    WriteBytes(data, file, 0, size);
    CloseFile(file);
    int handle = LoadSoundFile(path);
    // The file is removed whatever LoadSoundFile returned.
    RemoveFile(path);
    return handle;
}

uint32_t MakeVideo(const uint8_t* data, int32_t size, bool deleteOnFree) {
    int file = CreateTempFile();
    // CreateTempFile returns 0 when no file could be made.
    if (file == 0) return 0;
    String path = GetFileName(file);
    WriteBytes(data, file, 0, size);
    CloseFile(file);
    // deleteOnFree decides whether freeing the video also deletes its file; the by-name loader
    // passes true and the by-index loader passes false.
    uint32_t handle = LoadVideo(path, deleteOnFree);
    // A file no video took would only wait for shutdown.
    if (handle == 0) RemoveFile(path);
    return handle;
}

}  // namespace

String SafeTempFileName(const String& name) {
    std::string s = name.Text();
    // The name is cut after the last '/' or '\', so "../data/hit.wav" becomes "hit.wav". "dir/"
    // leaves an empty name, which, like "." and "..", becomes "entry".
    std::string::size_type cut = s.find_last_of("/\\");
    if (cut != std::string::npos) s = s.substr(cut + 1);
    if (s.empty() || s == "." || s == "..") s = "entry";
    return String(s.c_str());
}

uint32_t LoadPackImage(const String& name) {
    // With byName set, WithEntry looks up the name and does not use the index argument.
    return WithEntry(true, name, 0,
                     [](int32_t, const uint8_t* d, int32_t n) { return LoadImageFromMemory(d, uint32_t(n)); });
}

uint32_t LoadPackImageByIndex(int32_t index) {
    return WithEntry(false, String(), index,
                     [](int32_t, const uint8_t* d, int32_t n) { return LoadImageFromMemory(d, uint32_t(n)); });
}

uint32_t LoadPackSpriteSheet(const String& name, uint32_t fw, uint32_t fh, int32_t first, uint32_t count) {
    // The frame arguments are captured by reference, which works because the lambda runs before
    // WithEntry returns.
    return WithEntry(true, name, 0, [&](int32_t, const uint8_t* d, int32_t n) {
        return LoadSpriteSheetFromMemory(d, uint32_t(n), fw, fh, first, count);
    });
}

uint32_t LoadPackSpriteSheetByIndex(int32_t index, uint32_t fw, uint32_t fh, int32_t first, uint32_t count) {
    return WithEntry(false, String(), index, [&](int32_t, const uint8_t* d, int32_t n) {
        return LoadSpriteSheetFromMemory(d, uint32_t(n), fw, fh, first, count);
    });
}

int LoadPackSound(const String& name) {
    return WithEntry(true, name, 0, [&](int32_t, const uint8_t* d, int32_t n) { return MakeSound(name, d, n); });
}

int LoadPackSoundByIndex(int32_t index) {
    return WithEntry(false, String(), index, [](int32_t i, const uint8_t* d, int32_t n) {
        // WithEntry has already checked that a current pack exists, so the entry's stored name can
        // be read from it for the temporary file.
        return MakeSound(gPack.current->GetEntryName(i), d, n);
    });
}

uint32_t LoadPackVideo(const String& name) {
    return WithEntry(true, name, 0, [](int32_t, const uint8_t* d, int32_t n) { return MakeVideo(d, n, true); });
}

uint32_t LoadPackVideoByIndex(int32_t index) {
    return WithEntry(false, String(), index,
                     [](int32_t, const uint8_t* d, int32_t n) { return MakeVideo(d, n, false); });
}

int32_t LoadPackFont(const String& name) {
    return WithEntry(true, name, 0, [](int32_t, const uint8_t* d, int32_t n) { return MakeFont(d, n); });
}

int32_t LoadPackFontByIndex(int32_t index) {
    return WithEntry(false, String(), index, [](int32_t, const uint8_t* d, int32_t n) { return MakeFont(d, n); });
}

int LoadPackBank(const String& name) {
    return WithEntry(true, name, 0, [](int32_t, const uint8_t* d, int32_t n) { return MakeBank(d, n); });
}

int LoadPackBankByIndex(int32_t index) {
    return WithEntry(false, String(), index, [](int32_t, const uint8_t* d, int32_t n) { return MakeBank(d, n); });
}
